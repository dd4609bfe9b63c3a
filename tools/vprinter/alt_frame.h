// The alternate framing on the device side: a frame's body is the two-character code, then the
// fields, each ended by 0xFE (one-byte numbers), TAB (integers, and amounts without their point),
// LF (texts) or 0xFF, then the two checksum digits. Shapes name the fields a frame must hold,
// one letter each: 'b' byte, 'i' integer, 'a' amount, 't' text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vprinter {

struct AltField {
  std::string text;
  char end = 0;
};

struct AltFrame {
  std::string code;
  std::vector<AltField> fields;
};

// A request's body; nullopt when its checksum is missing or wrong, its code is missing, or its
// last field has no end.
std::optional<AltFrame> ReadAltFrame(std::string_view inner);

// Whether `fields` are as many as `shape` has letters, each with the end its letter asks for.
bool HasShape(const std::vector<AltField>& fields, std::string_view shape);

// The body of an answer: the code, then each text with the end of its shape letter.
std::string WriteAltBody(std::string_view code, const std::vector<std::string>& texts,
                         std::string_view shape);
// The same with the fields' own ends.
std::string WriteAltBody(std::string_view code, const std::vector<AltField>& fields);

// A decimal integer with an optional '-', within [min, max].
std::optional<int64_t> ReadInteger(std::string_view text, int64_t min, int64_t max);
// An amount as the framing carries it: digits only, the last two (or three, for a quantity)
// standing after the point that was taken out.
std::optional<int64_t> ReadAmount(std::string_view text);

}  // namespace vprinter
