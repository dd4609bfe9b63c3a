// Polish text conversion between CP1250 and Mazovia, and padding a text to a field.
#include "convenience/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "paragon/paragon.h"
#include "polish_letters.h"

namespace paragon::testing {
namespace {

TEST(CodePage, SingleCharactersChangeOnlyForTheEighteenLetters) {
  for (int b = 0; b < 256; ++b) {
    char expected = char(b);
    for (const PolishLetter& l : kPolishLetters) {
      if (l.cp1250 == char(b)) expected = l.mazovia;
    }
    EXPECT_EQ(convenience::Win2MazChar(char(b)), expected) << "byte " << b;
  }
}

TEST(CodePage, TextsConvertInPlaceAndBack) {
  const std::string sentence = "Zażółć gęślą jaźń; ZAŻÓŁĆ GĘŚLĄ JAŹŃ 1.50";
  const std::string others = "\x80\xE4";  // 0x80 and a letter of another language pass
  std::string text = Cp1250(sentence) + others;
  EXPECT_EQ(DfWin2Maz(text.data()), text.data());
  EXPECT_EQ(text, Mazovia(sentence) + others);
  EXPECT_EQ(DfMaz2Win(text.data()), text.data());
  EXPECT_EQ(text, Cp1250(sentence) + others);

  std::string empty;
  EXPECT_EQ(DfWin2Maz(empty.data()), empty.data());
  EXPECT_EQ(DfMaz2Win(empty.data()), empty.data());
  EXPECT_EQ(empty, "");
}

TEST(CodePage, ConvertingTwiceIsNotHarmless) {
  std::string text = Cp1250("Ł");  // Mazovia Ł is CP1250 ś
  DfWin2Maz(text.data());
  EXPECT_EQ(text, "\x9C");
  DfWin2Maz(text.data());
  EXPECT_EQ(text, "\x9E");
}

TEST(FillStr, PadsPlacesAndEndsTheField) {
  struct Case {
    const char* text;
    uint8_t width, align;
    char fill, last;
    std::string result;
  } cases[] = {
      {"ABC", 6, 0, '.', '.', "ABC..."},
      {"ABC", 6, 1, '.', '.', "...AB."},  // the C is overwritten by last
      {"ABC", 6, 2, '.', '.', "..ABC."},
      {"ABC", 6, 3, '.', '.', "......"},
      {"ABCDE", 9, 2, '.', '.', "..ABCDE.."},
      {"AB", 7, 2, '-', '|', "--AB--|"},
      {"", 4, 0, '-', '|', "---|"},
      {"ABCD", 4, 0, '.', '\0', "ABC"},
      {"ABCDEFG", 4, 1, '.', '*', "ABC*EFG"},  // longer: keeps its length
      {"ABC", 0, 0, '.', '*', "ABC"},          // no last position
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    std::copy(c.text, c.text + std::strlen(c.text) + 1, buffer);
    EXPECT_EQ(DfFillStr(buffer, c.width, c.align, c.fill, c.last), buffer);
    EXPECT_EQ(std::string(buffer), c.result)
        << c.text << " " << int(c.width) << " " << int(c.align);
    // Nothing past the field's terminating zero (or the text's own) is written.
    const size_t end = std::max<size_t>(c.width, std::strlen(c.text)) + 1;
    EXPECT_EQ(std::string(buffer + end, sizeof buffer - end),
              std::string(sizeof buffer - end, '#'));
  }
}

}  // namespace
}  // namespace paragon::testing
