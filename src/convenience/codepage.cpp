// The one table of the eighteen Polish letters in both code pages, and the conversions over it.
#include <cstdint>
#include <cstring>

#include "convenience/text.h"

namespace paragon::convenience {
namespace {

struct Letter {
  uint8_t cp1250;
  uint8_t mazovia;
};

// ą ć ę ł ń ó ś ż ź Ą Ć Ę Ł Ń Ó Ś Ż Ź. Each byte occurs once in each column, but four occur in
// both columns with different meanings (0x8F, 0x9C, 0xA3, 0xA5): a conversion looks at every
// byte once and never again at one it has written.
constexpr Letter kLetters[] = {
    {0xB9, 0x86}, {0xE6, 0x8D}, {0xEA, 0x91}, {0xB3, 0x92}, {0xF1, 0xA4}, {0xF3, 0xA2},
    {0x9C, 0x9E}, {0xBF, 0xA7}, {0x9F, 0xA6}, {0xA5, 0x8F}, {0xC6, 0x95}, {0xCA, 0x90},
    {0xA3, 0x9C}, {0xD1, 0xA5}, {0xD3, 0xA3}, {0x8C, 0x98}, {0xAF, 0xA1}, {0x8F, 0xA0},
};

constexpr uint8_t ToMazovia(uint8_t c) {
  for (const Letter& l : kLetters) {
    if (l.cp1250 == c) return l.mazovia;
  }
  return c;
}

constexpr uint8_t ToCp1250(uint8_t c) {
  for (const Letter& l : kLetters) {
    if (l.mazovia == c) return l.cp1250;
  }
  return c;
}

// Every Polish letter lies above 0x80 in both code pages; the bytes below are never looked up.
template <uint8_t (*Convert)(uint8_t)>
char* ConvertInPlace(char* text) {
  if (!text) return text;
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (c > 0x80) text[i] = char(Convert(c));
  }
  return text;
}

}  // namespace

char Win2MazChar(char c) {
  return char(ToMazovia(uint8_t(c)));
}

char* Win2Maz(char* text) {
  return ConvertInPlace<ToMazovia>(text);
}

char* Maz2Win(char* text) {
  return ConvertInPlace<ToCp1250>(text);
}

}  // namespace paragon::convenience
