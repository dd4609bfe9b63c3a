// The conversion of UTF-8 texts to the printer's characters, and the receipt's check that
// measures them.
#include "printer_text.h"

#include <gtest/gtest.h>

#include "check.h"
#include "polish_letters.h"
#include "receipt.h"

namespace paragon::tools {
namespace {

TEST(PrinterText, PolishLettersBecomeTheirMazoviaBytes) {
  for (const auto& letter : testing::kPolishLetters) {
    const PrinterText text = ToPrinter(std::string("a") + letter.utf8 + "Z");
    EXPECT_EQ(text.printed, std::string("a") + letter.utf8 + "Z");
    EXPECT_EQ(text.bytes, std::string("a") + letter.mazovia + "Z") << letter.utf8;
  }
}

TEST(PrinterText, OtherCharactersBecomeThePlainOnesThePrinterHas) {
  const struct {
    const char* given;
    const char* printed;
  } cases[] = {
      {"Mleko\u00a01\u00a0l", "Mleko 1 l"},  // no-break spaces
      {"Kid\u2019s cola", "Kid's cola"},     // typographic apostrophe
      {"M\u00fcller", "Muller"},             // a diacritic the printer lacks
      {"\u201eCytat\u201d \u2013 5\u2026", "\"Cytat\" - 5..."},
      {"\u00abRaz\u00bb \u2018dwa\u2019", "\"Raz\" 'dwa'"},
      {"Cr\u00e8me br\u00fbl\u00e9e", "Creme brulee"},
      {"Stra\u00dfe", "Strasse"},  // one letter, two bytes
      {"\u0152uvre \u00c6sir \u00d8l", "OEuvre AEsir Ol"},
      {"Dvo\u0159\u00e1k \u0160koda \u0130stanbul", "Dvorak Skoda Istanbul"},
      {"A\u200bB\u00adC\ufeff", "ABC"},  // invisible characters vanish
      {"10\u00d720 \u20ac", "10x20 EUR"},
      {"Zaz\u0307o\u0301\u0142c\u0301 ge\u0328s\u0301", "Zażółć gęś"},  // decomposed letters
      {"u\u0308ber", "uber"},  // a mark that makes no Polish letter
      {"Zażółć gęślą jaźń ŻÓŁĆ", "Zażółć gęślą jaźń ŻÓŁĆ"},
  };
  for (const auto& c : cases) {
    const PrinterText text = ToPrinter(c.given);
    EXPECT_EQ(text.printed, c.printed) << c.given;
    EXPECT_EQ(text.bytes, testing::Encode(c.printed, &testing::PolishLetter::mazovia)) << c.given;
  }
}

TEST(PrinterText, WhatThePrinterCannotShowIsRefusedByName) {
  const struct {
    std::string given;
    const char* message;
  } cases[] = {
      {"Cola \U0001F600", "'\U0001F600' (U+1F600) cannot be printed"},
      {std::string("A\0B", 3), "the control character U+0000"},
      {"A\tB", "the control character U+0009"},
      {"A\u0085B", "the control character U+0085"},
      {"\u03a9mega", "'\u03a9' (U+03A9)"},
      {"1\u00f72", "U+00F7"},
      {"Ab\xff", "not UTF-8 at byte 2"},
      {"\xc0\x80", "not UTF-8 at byte 0"},      // overlong NUL
      {"\xed\xa0\x80", "not UTF-8 at byte 0"},  // a surrogate
      {"ab\xe2\x82", "not UTF-8 at byte 2"},    // cut short
  };
  for (const auto& c : cases) {
    try {
      ToPrinter(c.given);
      ADD_FAILURE() << "accepted: " << c.given;
    } catch (const TextError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(FirstInvalidUtf8("ab\xe2\x82"), 2u);
  EXPECT_EQ(FirstInvalidUtf8("Zażółć \U0001F600"), std::string_view::npos);
}

std::string Refusal(const std::string& json) {
  try {
    ParseReceipt(json);
  } catch (const ReceiptError& e) {
    return e.what();
  }
  return "accepted";
}

std::string Line(const std::string& name, const char* quantity = "1", const char* price = "1.00") {
  return R"({"name": ")" + name + R"(", "quantity": ")" + quantity + R"(", "price": ")" + price +
         R"(", "vat": "A"})";
}

// Lengths are counted in the printer's bytes, after the conversion.
TEST(ReceiptCheck, NamesAreMeasuredAsPrinted) {
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line(std::string(20, 'x') + std::string(20, 'y')) + "]}"),
            "accepted");
  EXPECT_EQ(Refusal(R"({"lines": [)" +
                    Line("\u00df\u00df\u00df\u00df\u00df\u00df\u00df\u00df"
                         "\u00df\u00df\u00df\u00df\u00df\u00df\u00df\u00df"
                         "\u00df\u00df\u00df\u00df\u00df") +
                    "]}"),
            "lines[0].name: \"" + std::string(42 / 2, 's') + std::string(42 / 2, 's') +
                "\" has 42 characters on the printer, at most 40 fit");
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line("\u200b") + "]}"), "lines[0].name: is empty");
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line("x", "0.001", "0.01") + "]}"),
            "lines[0]: quantity x price rounds to 0.00");
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line("x", "2", "999999.99") + "]}"),
            "lines[0]: quantity x price is 1999999.98, at most 999999.99 fit in a line");
}

TEST(ReceiptCheck, RatesAndTheEndComeFromThePrinter) {
  Receipt receipt = ParseReceipt(R"({"lines": [)" + Line("x") + R"(], "payments": [)" +
                                 R"({"form": 2, "name": "Karta", "amount": "1.00"}]})");
  EXPECT_NO_THROW(CheckAgainstPrinter(receipt, {{"23.00"}, true}));
  EXPECT_THROW(CheckAgainstPrinter(receipt, {{""}, true}), ReceiptError);        // undefined
  EXPECT_THROW(CheckAgainstPrinter(receipt, {{"101.00"}, true}), ReceiptError);  // switched off
  EXPECT_THROW(CheckAgainstPrinter(receipt, {{"23.00"}, false}), ReceiptError);  // no forms
}

}  // namespace
}  // namespace paragon::tools
