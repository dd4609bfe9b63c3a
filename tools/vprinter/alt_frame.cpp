/*
 * Splits a received body into fields at their end bytes once its checksum matches, and builds
 * answer bodies with the same ends. The shape letters tie the two directions together, since EndOf
 * serves both the check and the writing. The written bodies carry no checksum digits.
 */
#include "vprinter/alt_frame.h"

#include <cstdio>

#include "vprinter/frame.h"

namespace vprinter {
namespace {

constexpr char kByteEnd = '\xFE', kNumberEnd = '\t', kTextEnd = '\n', kOtherEnd = '\xFF';

bool IsEnd(char c) {
  return c == kByteEnd || c == kNumberEnd || c == kTextEnd || c == kOtherEnd;
}

char EndOf(char shape) {
  switch (shape) {
    case 'b':
      return kByteEnd;
    case 't':
      return kTextEnd;
    default:
      return kNumberEnd;  // 'i' and 'a'
  }
}

}  // namespace

std::optional<AltFrame> ReadAltFrame(std::string_view inner) {
  // Two code characters and two checksum digits are the minimum. The test also keeps the
  // subtraction below from wrapping.
  if (inner.size() < 4) return std::nullopt;
  const std::string_view body = inner.substr(0, inner.size() - 2);
  char digits[3];
  // The comparison is textual, so checksum digits sent in lowercase are refused.
  std::snprintf(digits, sizeof digits, "%02X", Checksum(body));
  if (inner.substr(inner.size() - 2) != digits) return std::nullopt;
  AltFrame frame{std::string(body.substr(0, 2)), {}};
  AltField field;
  for (char c : body.substr(2)) {
    if (!IsEnd(c)) {
      field.text += c;
      continue;
    }
    field.end = c;
    frame.fields.push_back(std::move(field));
    // The moved-from field is reset so that the next one starts with empty text.
    field = {};
  }
  if (!field.text.empty()) return std::nullopt;
  return frame;
}

bool HasShape(const std::vector<AltField>& fields, std::string_view shape) {
  if (fields.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (fields[i].end != EndOf(shape[i])) return false;
  }
  return true;
}

std::string WriteAltBody(std::string_view code, const std::vector<std::string>& texts,
                         std::string_view shape) {
  std::string body(code);
  // Stops at the shorter of the two lists, so surplus texts or letters are ignored.
  for (size_t i = 0; i < texts.size() && i < shape.size(); ++i) {
    body += texts[i];
    body += EndOf(shape[i]);
  }
  return body;
}

std::string WriteAltBody(std::string_view code, const std::vector<AltField>& fields) {
  std::string body(code);
  for (const AltField& f : fields) body += f.text + f.end;
  return body;
}

std::optional<int64_t> ReadInteger(std::string_view text, int64_t min, int64_t max) {
  // The sign is taken off before the digits are read: "-12" gives 12 and then -12, while a lone
  // "-" leaves nothing and is refused.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::optional<int64_t> digits = ReadAmount(text);
  if (!digits) return std::nullopt;
  const int64_t value = negative ? -*digits : *digits;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<int64_t> ReadAmount(std::string_view text) {
  // Fifteen digits stay below 10^15, so neither the loop nor a later negation can overflow.
  // Leading zeros count towards the limit.
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace vprinter
