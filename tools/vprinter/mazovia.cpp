/*
 * Converts text both ways through one small table, replacing what has no entry there instead of
 * dropping it.
 */
#include "vprinter/mazovia.h"

#include <cstdint>

namespace vprinter {
namespace {

struct Letter {
  uint8_t mazovia;
  const char* utf8;
};

constexpr Letter kLetters[] = {
    {0x86, "ą"}, {0x8D, "ć"}, {0x91, "ę"}, {0x92, "ł"}, {0xA4, "ń"}, {0xA2, "ó"},
    {0x9E, "ś"}, {0xA7, "ż"}, {0xA6, "ź"}, {0x8F, "Ą"}, {0x95, "Ć"}, {0x90, "Ę"},
    {0x9C, "Ł"}, {0xA5, "Ń"}, {0xA3, "Ó"}, {0x98, "Ś"}, {0xA1, "Ż"}, {0xA0, "Ź"},
};

}  // namespace

std::string MazoviaToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // 0x7F lies outside this range, so it ends up as '?' like the control bytes.
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      continue;
    }
    const char* found = nullptr;
    for (const Letter& l : kLetters) {
      if (l.mazovia == c) found = l.utf8;
    }
    out += found ? found : (c >= 0x80 ? "\xEF\xBF\xBD" : "?");
  }
  return out;
}

std::string Utf8ToMazovia(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // The lead byte gives the length: "ą" starts with 0xC4, so 2. A stray continuation byte counts
    // as 1, so the loop still advances and writes one '?' for it.
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    const std::string_view ch = text.substr(i, len);
    char mapped = '?';
    for (const Letter& l : kLetters) {
      if (ch == l.utf8) mapped = char(l.mazovia);
    }
    out += mapped;
    i += len;
  }
  return out;
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: "łó" is four bytes but two
  // characters.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace vprinter
