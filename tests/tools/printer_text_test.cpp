// The conversion of UTF-8 texts to the printer's characters, and the receipt's check that
// measures them.
#include "receipt/printer_text.h"

#include <gtest/gtest.h>

#include "polish_letters.h"
#include "receipt/check.h"
#include "receipt/decimal.h"
#include "receipt/engine_error.h"
#include "receipt/receipt.h"
#include "receipt/receipt_json.h"
#include "receipt/status.h"

namespace paragon::tools {
namespace {

// Each letter sits between an ASCII a and Z, so a conversion that swallows or adds a byte next to
// it shows up as a damaged neighbour. ToPrinter gives two results, and both are pinned here:
// `printed` stays UTF-8 and unchanged for a letter the printer has, while `bytes` holds the
// one-byte Mazovia form.
TEST(PrinterText, PolishLettersBecomeTheirMazoviaBytes) {
  for (const auto& letter : testing::kPolishLetters) {
    const PrinterText text = ToPrinter(std::string("a") + letter.utf8 + "Z");
    EXPECT_EQ(text.printed, std::string("a") + letter.utf8 + "Z");
    EXPECT_EQ(text.bytes, std::string("a") + letter.mazovia + "Z") << letter.utf8;
  }
}

// One character may become none, one or several, so neither length nor position carries over from
// input to output: the ellipsis turns into three dots, and a zero-width space disappears. A
// combining mark is joined to the letter before it when the pair is a Polish letter (z and U+0307
// give ż) and dropped otherwise (u and U+0308 give u).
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
    // The expected bytes are encoded from the table's `printed` text, not from the one ToPrinter
    // returned, so a wrong replacement cannot confirm itself. It also ties the two results
    // together: the bytes must spell the same text that is reported as printed.
    EXPECT_EQ(text.bytes, testing::Encode(c.printed, &testing::PolishLetter::mazovia)) << c.given;
  }
}

// Three kinds of refusal share TextError: a character without a replacement, a control character,
// and malformed UTF-8. Byte positions count from 0 and point at the start of the bad sequence, so
// "ab" followed by a cut-off three-byte character is reported at 2, not at the end of the text.
// The case with U+0000 passes its length of 3 explicitly, since a string built from the bare
// literal would stop after the A.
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
      // Reached only when nothing was thrown. The failure is recorded without leaving the loop, so
      // the remaining cases are still tried.
      ADD_FAILURE() << "accepted: " << c.given;
    } catch (const TextError& e) {
      // Each case gives only a fragment of the message, so the wording around it may change
      // without touching the table.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The bare scanner must give the same offset as the message above, and npos for valid text,
  // four-byte characters included.
  EXPECT_EQ(FirstInvalidUtf8("ab\xe2\x82"), 2u);
  EXPECT_EQ(FirstInvalidUtf8("Zażółć \U0001F600"), std::string_view::npos);
}

// Turns the outcome of parsing into one string, so that a test can compare acceptance and refusal
// alike. Only EngineError counts as a refusal; an exception of another type passes through and
// fails the test that called this.
std::string Refusal(const std::string& json) {
  try {
    ParseReceipt(json);
  } catch (const EngineError& e) {
    return e.what();
  }
  return "accepted";
}

// Builds one receipt line, always on letter A. The arguments are pasted in without JSON escaping,
// so a quote or a backslash in `name` would have to be escaped by the caller. The closing brace
// must stay the last character, because With() inserts further fields just before it.
std::string Line(const std::string& name, const char* quantity = "1", const char* price = "1.00") {
  return R"({"name": ")" + name + R"(", "quantity": ")" + quantity + R"(", "price": ")" + price +
         R"(", "vat": "A"})";
}

// Lengths are counted in the printer's bytes, after the conversion.
TEST(ReceiptCheck, NamesAreMeasuredAsPrinted) {
  // Exactly 40 characters, the longest name that fits.
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line(std::string(20, 'x') + std::string(20, 'y')) + "]}"),
            "accepted");
  // The name has 21 letters, which would fit if letters were counted, but each ß is printed as ss:
  // 21 x 2 = 42, over the limit of 40. The message quotes the converted name, not the one given.
  EXPECT_EQ(Refusal(R"({"lines": [)" +
                    Line("\u00df\u00df\u00df\u00df\u00df\u00df\u00df\u00df"
                         "\u00df\u00df\u00df\u00df\u00df\u00df\u00df\u00df"
                         "\u00df\u00df\u00df\u00df\u00df") +
                    "]}"),
            "lines[0].name: \"" + std::string(42 / 2, 's') + std::string(42 / 2, 's') +
                "\" has 42 characters on the printer, at most 40 fit");
  // The zero-width space vanishes in the conversion, so a name that is not empty in the JSON is
  // empty on the printer.
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line("\u200b") + "]}"), "lines[0].name: is empty");
  // 0.001 x 0.01 is 0.00001, which rounds to 0.00, although quantity and price are each above
  // zero.
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line("x", "0.001", "0.01") + "]}"),
            "lines[0]: quantity x price rounds to 0.00");
  EXPECT_EQ(Refusal(R"({"lines": [)" + Line("x", "2", "999999.99") + "]}"),
            "lines[0]: quantity x price is 1999999.98, at most 999999.99 fit in a line");
}

// One line of 10.00 with `extra` fields in it, and the receipt's `end` fields.
std::string With(const std::string& end, const std::string& extra = "",
                 const char* price = "10.00") {
  // `extra` goes in before the line's closing brace, so it becomes a field of the line, whereas
  // `end` is appended after the array and belongs to the receipt. Both are raw JSON fields without
  // a leading comma; several fields in one argument need their own commas between them.
  std::string line = Line("x", "1", price);
  if (!extra.empty()) line.insert(line.size() - 1, ", " + extra);
  return R"({"lines": [)" + line + "]" + (end.empty() ? "" : ", " + end) + "}";
}

// Repeats the same deposit `count` times, with a comma before each but the first. The result is a
// field without outer braces, ready to be the `end` of With().
std::string Deposits(int count, const std::string& fields = R"("amount": "1.00")") {
  std::string out = R"("deposits": [)";
  for (int i = 0; i < count; ++i) out += (i ? ", {" : "{") + fields + "}";
  return out + "]";
}

// Every limit of the discounts, the deposits and the end: accepted at its edge, refused one past
// it naming the field.
TEST(ReceiptCheck, TheEndsLimitsHoldAtTheirEdges) {
  // Most rows rest on the 10.00 line of With(). Half of 0.03 rounds to 0.02 and leaves 0.01, but
  // half of 0.01 rounds to 0.01 and leaves nothing. A line may reach 999999.99 (999999.00 + 0.99),
  // and the sum due 9999999.99 (10.00 + 9999989.99). Deposits returned may bring the sum due to
  // 0.00 but not below. In the deposit quantity "2 szt. xß" takes 10 printer characters and "2
  // szt. ßß" takes 11.
  const struct {
    const char* name;
    std::string at, past, field;
  } cases[] = {
      {"line discount amount", With("", R"("discount": {"amount": "9.99"})"),
       With("", R"("discount": {"amount": "10.00"})"), "lines[0].discount"},
      {"line discount percent", With("", R"("discount": {"percent": "99.99"})", "100.00"),
       With("", R"("discount": {"percent": "100"})", "100.00"), "lines[0].discount.percent"},
      {"line discount leaves a grosz", With("", R"("discount": {"percent": "50"})", "0.03"),
       With("", R"("discount": {"percent": "50"})", "0.01"), "lines[0].discount"},
      {"line mark-up amount", With("", R"("markup": {"amount": "0.99"})", "999999.00"),
       With("", R"("markup": {"amount": "1.00"})", "999999.00"), "lines[0].markup"},
      {"line mark-up percent", With("", R"("markup": {"percent": "99.99"})"),
       With("", R"("markup": {"percent": "100.00"})"), "lines[0].markup.percent"},
      {"line amount's decimals", With("", R"("discount": {"amount": "0.01"})"),
       With("", R"("discount": {"amount": "0.001"})"), "lines[0].discount.amount"},
      {"line discount and mark-up", With("", R"("markup": {"amount": "1"})"),
       With("", R"("markup": {"amount": "1"}, "discount": {"amount": "1"})"), "lines[0].markup"},
      {"receipt discount", With(R"("discount": {"amount": "9.99"})"),
       With(R"("discount": {"amount": "10.00"})"), "discount"},
      {"receipt discount percent", With(R"("discount": {"percent": "99.99"})", "", "100.00"),
       With(R"("discount": {"percent": "99.999"})", "", "100.00"), "discount.percent"},
      {"receipt mark-up", With(R"("markup": {"amount": "9000000.00"})", "", "999999.99"),
       With(R"("markup": {"amount": "9000000.01"})", "", "999999.99"), "markup"},
      {"deposits", With(Deposits(16)), With(Deposits(17)), "deposits"},
      {"deposit number", With(Deposits(1, R"("amount": "1", "number": "ABCD")")),
       With(Deposits(1, R"("amount": "1", "number": "ABCDE")")), "deposits[0].number"},
      {"deposit quantity", With(Deposits(1, R"("amount": "1", "quantity": "2 szt. xß")")),
       With(Deposits(1, R"("amount": "1", "quantity": "2 szt. ßß")")), "deposits[0].quantity"},
      {"deposit amount", With(Deposits(1, R"("amount": "9999989.99")")),
       With(Deposits(1, R"("amount": "10000000.00")")), "deposits[0].amount"},
      {"what is due", With(Deposits(1, R"("amount": "9999989.99")")),
       With(Deposits(1, R"("amount": "9999990.00")")), "deposits"},
      {"deposits returned", With(Deposits(1, R"("amount": "10.00", "returned": true)")),
       With(Deposits(1, R"("amount": "10.01", "returned": true)")), "deposits"},
      {"payments with deposits",
       With(Deposits(1) + R"(, "payments": [{"form": 2, "amount": "11.00"}])"),
       With(Deposits(1) + R"(, "payments": [{"form": 2, "amount": "11.01"}])"), "payments"},
      {"cashier number", With(R"("cashier": {"number": "12345678"})"),
       With(R"("cashier": {"number": "123456789"})"), "cashier.number"},
      {"cashier name", With(R"("cashier": {"name": ")" + std::string(32, 'n') + R"("})"),
       With(R"("cashier": {"name": ")" + std::string(33, 'n') + R"("})"), "cashier.name"},
      {"code", With(R"("code": "K12")"), With(R"("code": "K123")"), "code"},
      {"footer lines", With(R"("footer": ["a", "b", "c"])"),
       With(R"("footer": ["a", "b", "c", "d"])"), "footer"},
      {"footer line", With(R"("footer": [")" + std::string(40, 'f') + R"("])"),
       With(R"("footer": [")" + std::string(41, 'f') + R"("])"), "footer[0]"},
      {"footer text", With(R"("footer": ["Dziękujemy"])"), With(R"("footer": ["Dziękujemy\t"])"),
       "footer[0]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.at), "accepted") << c.name;
    const std::string refusal = Refusal(c.past);
    // The colon is part of the comparison, so a refusal of `lines[0].discount.percent` does not
    // pass for one of `lines[0].discount`. A receipt wrongly accepted fails here too, as
    // "accepted" starts with no field name.
    EXPECT_EQ(refusal.substr(0, c.field.size() + 1), c.field + ":") << c.name << ": " << refusal;
  }
}

// The day's totals by letter as the printer books them: each line with its own discount, then
// the receipt's shared among the letters, cut toward zero, the rest to the last letter.
TEST(ReceiptTotals, DiscountsAndMarkUpsAreBookedAsThePrinterBooksThem) {
  // Amounts are whole grosze in the checks below. The line discount and mark-up are already inside
  // Total(), while the receipt's own discount and the deposits are not.
  const Receipt receipt = ParseReceipt(R"({"lines": [
      {"name": "a", "quantity": "1.5", "price": "2.99", "vat": "A",
       "discount": {"percent": "33.33"}},
      {"name": "b", "quantity": "1", "price": "3.33", "vat": "B", "markup": {"amount": "0.01"}},
      {"name": "c", "quantity": "1", "price": "3.34", "vat": "C"}],
      "discount": {"amount": "0.10"},
      "deposits": [{"amount": "0.50"}, {"amount": "0.20", "returned": true}]})");
  // a: 4.485 -> 4.49, less 33.33 % (1.4965 -> 1.50) = 2.99; b: 3.34; c: 3.34.
  EXPECT_EQ(Total(receipt), 967);
  // The 0.10 off: A -10 x 299 / 967 = -3, B -10 x 334 / 967 = -3, C the rest, -4.
  EXPECT_EQ(TotalsByLetter(receipt), (std::vector<int64_t>{296, 331, 330, 0, 0, 0, 0}));
  // Sales takes off the receipt's discount, 967 - 10, which is also the sum of the letters: 296 +
  // 331 + 330. Deposits stay out of it and enter only what is due: 957 + 50 - 20 = 987.
  EXPECT_EQ(Sales(receipt), 957);
  EXPECT_EQ(Due(receipt), 987);
  // A mark-up is shared the same way.
  const Receipt added = ParseReceipt(With(R"("markup": {"percent": "12.5"})", "", "0.07"));
  // Only letter A has sales, so it is also the last one and takes the whole rounded mark-up: 7 + 1
  // = 8.
  EXPECT_EQ(TotalsByLetter(added)[0], 8);  // 0.07 + 0.00875 -> 0.01
}

// What the printer reports may be below 0 (a letter's day total after a receipt discount's
// share); written and read back with its sign, also between -1 and 0, where the whole part has
// none. Input stays unsigned.
TEST(Decimal, AmountsBelowZeroKeepTheirSign) {
  // The pairs run in both directions, so each text must be exactly what the formatter writes and
  // must read back to the same units. With two decimals, -99 has a whole part of 0 and would lose
  // its sign if that were printed as a plain integer.
  const struct {
    int64_t units;
    const char* text;
  } cases[] = {{-1, "-0.01"}, {-99, "-0.99"}, {-100, "-1.00"}, {-101, "-1.01"}, {0, "0.00"},
               {7, "0.07"}, {123456, "1234.56"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDecimal(c.units, 2), c.text);
    EXPECT_EQ(ParseSignedDecimal(c.text, 2), c.units) << c.text;
  }
  EXPECT_EQ(FormatDecimal(-5, 3), "-0.005");
  // One leading minus directly before the digits is the only sign allowed; a plus, a space after
  // the minus or a minus without digits gives no value.
  for (const char* bad : {"-", "--1", "-1-", "- 1", "+1"}) {
    EXPECT_EQ(ParseSignedDecimal(bad, 2), std::nullopt) << bad;
  }
  EXPECT_EQ(ParseDecimal("-1", 2), std::nullopt);
}

// Parsing needs no printer, so this receipt is accepted first and then held against different
// printer facts: the rates by position, starting with letter A, and whether the printer has the
// newer end of a receipt.
TEST(ReceiptCheck, RatesAndTheEndComeFromThePrinter) {
  Receipt receipt = ParseReceipt(R"({"lines": [)" + Line("x") + R"(], "payments": [)" +
                                 R"({"form": 2, "name": "Karta", "amount": "1.00"}]})");
  EXPECT_NO_THROW(CheckAgainstPrinter(receipt, {{"23.00"}, true}));
  EXPECT_THROW(CheckAgainstPrinter(receipt, {{""}, true}), EngineError);        // undefined
  EXPECT_THROW(CheckAgainstPrinter(receipt, {{"101.00"}, true}), EngineError);  // switched off
  // The rate is valid here, so the refusal can only come from the payment form.
  EXPECT_THROW(CheckAgainstPrinter(receipt, {{"23.00"}, false}), EngineError);  // no forms
  // The older generation's line has no discount, and it lacks the end that carries the rest.
  const struct {
    std::string receipt, field;
  } older[] = {{With("", R"("discount": {"percent": "10"})"), "lines[0].discount"},
               {With(R"("markup": {"amount": "1"})"), "markup"},
               {With(Deposits(1)), "deposits"},
               {With(R"("footer": ["Dziękujemy"])"), "footer"}};
  for (const auto& c : older) {
    const Receipt r = ParseReceipt(c.receipt);
    // The same receipt must first pass with the newer end. That rules out the rate or the receipt
    // itself as the cause, and leaves the flag as the only difference when it is refused below.
    EXPECT_NO_THROW(CheckAgainstPrinter(r, {{"23.00"}, true}));
    try {
      CheckAgainstPrinter(r, {{"23.00"}, false});
      ADD_FAILURE() << "accepted: " << c.receipt;
    } catch (const EngineError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.field.size() + 1), c.field + ":") << e.what();
    }
  }
}

// What the state object shows is what a receipt may use: a letter switched off (a rate above
// 100.00, which setting a letter to null sends) or never defined reads as null, and the exempt
// rate 100.00 is a rate.
TEST(PrinterState, ALetterSwitchedOffHasNoRate) {
  PrinterState state;
  // Rates go by position, A to E: B is switched off, C undefined, while D at exactly 100.00 and E
  // at 0.00 are still rates.
  state.fiscal.rates = {"23.00", "101.00", "", "100.00", "0.00"};
  const nlohmann::ordered_json rates = StateObject(state)["fiscal"]["vat_rates"];
  EXPECT_EQ(rates.dump(), R"({"A":"23.00","B":null,"C":null,"D":"100.00","E":"0.00"})");
  // The facts are read back from the JSON rather than from `state`, so the null written for B must
  // still count as no rate after the round trip.
  const std::optional<PrinterFacts> facts = FactsFromStatus(StateObject(state)["fiscal"]);
  // Stops the test when no facts could be read, since `*facts` below must not be used on an empty
  // optional.
  ASSERT_TRUE(facts);
  Receipt onB = ParseReceipt(R"({"lines": [{"name": "x", "quantity": "1", "price": "1.00",)"
                             R"( "vat": "B"}]})");
  EXPECT_THROW(CheckAgainstPrinter(onB, *facts), EngineError);
}

}  // namespace
}  // namespace paragon::tools
