// The eighteen Polish letters as the tests know them, independently of the library's own table:
// UTF-8, CP1250 and Mazovia, from the code pages' published charts.
#pragma once

#include <stdexcept>
#include <string>

namespace paragon::testing {

struct PolishLetter {
  const char* utf8;
  char cp1250;
  char mazovia;
};

inline constexpr PolishLetter kPolishLetters[] = {
    {"ą", '\xB9', '\x86'}, {"ć", '\xE6', '\x8D'}, {"ę", '\xEA', '\x91'}, {"ł", '\xB3', '\x92'},
    {"ń", '\xF1', '\xA4'}, {"ó", '\xF3', '\xA2'}, {"ś", '\x9C', '\x9E'}, {"ż", '\xBF', '\xA7'},
    {"ź", '\x9F', '\xA6'}, {"Ą", '\xA5', '\x8F'}, {"Ć", '\xC6', '\x95'}, {"Ę", '\xCA', '\x90'},
    {"Ł", '\xA3', '\x9C'}, {"Ń", '\xD1', '\xA5'}, {"Ó", '\xD3', '\xA3'}, {"Ś", '\x8C', '\x98'},
    {"Ż", '\xAF', '\xA1'}, {"Ź", '\x8F', '\xA0'},
};

// A UTF-8 text of ASCII and Polish letters in one of the two 8-bit code pages.
inline std::string Encode(const std::string& utf8, char PolishLetter::*page) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    bool found = false;
    for (const PolishLetter& l : kPolishLetters) {
      if (utf8.compare(i, 2, l.utf8) == 0) {
        out += l.*page;
        i += 2;
        found = true;
        break;
      }
    }
    if (!found) throw std::invalid_argument("not a Polish letter in " + utf8);
  }
  return out;
}
inline std::string Cp1250(const std::string& utf8) {
  return Encode(utf8, &PolishLetter::cp1250);
}
inline std::string Mazovia(const std::string& utf8) {
  return Encode(utf8, &PolishLetter::mazovia);
}

}  // namespace paragon::testing
