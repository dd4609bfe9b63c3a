// Receipt commands on the scripted printer: frames, the caller-record changes the commands make,
// refusals, and a whole receipt.
#include <cstring>
#include <string>
#include <vector>

#include "command_cases.h"
#include "commands/receipt.h"
#include "protocol/request_frame.h"

namespace paragon::testing {
namespace {

using commands::TrsDeposit;
using commands::TrsExitExt;
using commands::TrsExitFull;
using commands::TrsHdrExt;
using commands::TrsLine;

// Runs the receipt commands against a scripted printer and compares the bytes written, the error
// codes returned and the changes left in the caller's argument record. The fixture holds valid
// records; tests copy them, change the field of interest and pass lambdas with the expected frame
// or code to table checkers. LBTREXIT and the Trs forms of header and exit write into the record
// they get, so a record used twice shows what its first call left. A printer answer has to be
// scripted before the command that waits for it.
AmountArg Text(const char* text) {
  // A null converter marks the source as finished text, so "0.50" goes out as written.
  // Text(nullptr) is an amount that is not given.
  return {nullptr, text};
}

class ReceiptCommandsTest : public CommandCasesTest {
 protected:
  // A member, because the sale line keeps only its address: AmountToText reads 250 through the
  // pointer during the call and yields "2.50".
  uint32_t price = 250;
  // The sale line of the examples: CHLEB, quantity 1, VAT A, 2.50 through the converter.
  SaleLineArgs Chleb() {
    // The discount 9.99 is set although the discount kind is 0. It must not reach the frame:
    // LBTRSLN sends "0/" in its place and O_LBTRSLN sends nothing there.
    return {
        1,           0, "CHLEB", Text("1"), 'A', {&AmountToText, &price}, {&AmountToText, &price},
        Text("9.99")};
  }
  SaleLineArgs line = Chleb();
  DepositArgs deposit{Text("0.50"), "12", Text("2")};
  ExitShortArgs exitShort{1, 5, "K1", Text("20.00"), Text("15.00")};
  ExitExtArgs exitExt{1, 5, 1, 1, "K1", "L1", "L2", "L3", Text("20.00"), Text("15.00")};
  ExitArgs exitFull{
      1, 5, 0, 1, 0, 0, "K1", "L1", "L2", "L3", Text("20.00"), Text("15.00"), Text("1.00")};
};

// The rows written as raw bytes pin the checksum: 0xFF XORed with each body byte. For "3$h" that
// is FF ^ 33 ^ 24 ^ 68 = 80, sent as two hex digits before the closing ESC.
TEST_F(ReceiptCommandsTest, EachCommandSendsItsFrame) {
  SaleLineArgs discounted = line;
  discounted.discountKind = 2;
  discounted.discount = Text("1.00");
  SaleLineArgs noLetter = line;
  noLetter.vatLetter = 0;
  // Number and quantity may both be missing, which shortens the frame to "6$d0.50/". One without
  // the other is refused with -60.
  DepositArgs bare{Text("0.50"), nullptr, Text(nullptr)};
  // Copied before the table runs, because LBTREXIT(&exitFull) in an earlier row replaces the
  // unused lines and the discount in exitFull itself.
  ExitArgs twoLines = exitFull;
  twoLines.lineCount = 2;
  twoLines.discountKind = 2;
  twoLines.discount = Text("5.5");
  HeaderExtArgs header{10, 3, "E1", "E2", "E3"};

  // A fourth entry is the p_ export of the same command, held to the same frame. LBTREXIT keeps
  // all three line positions: without lines "K1" is followed by three bare CRs after its own, with
  // two lines by L1, L2 and one bare CR.
  ExpectSent({
      {"LBTRSHDR", [] { return LBTRSHDR(3); }, "\x1bP3$h80\x1b\\", [] { return p_LBTRSHDR(3); }},
      {"LBTRSHDR none", [] { return LBTRSHDR(0); }, Request("0$h")},
      {"LBTRSHDR most", [] { return LBTRSHDR(80); }, Request("80$h")},
      {"LBTRSHDR low byte", [] { return LBTRSHDR(0x103); }, Request("3$h")},
      {"TrsHdrExt", [&] { return TrsHdrExt(Lib().link, &header); }, Request("10;3$hE1\rE2\rE3\r")},

      {"LBTRSLN", [&] { return LBTRSLN(&line); }, "\x1bP1;0$lCHLEB\r1\rA/2.50/2.50/0/8D\x1b\\",
       [&] { return p_LBTRSLN(&line); }},
      {"O_LBTRSLN", [&] { return O_LBTRSLN(&line); }, "\x1bP1;0$lCHLEB\r1\rA/2.50/2.50/92\x1b\\",
       [&] { return p_O_LBTRSLN(&line); }},
      {"TrsLine without zero discount", [&] { return TrsLine(Lib().link, &line, false); },
       Request("1;0$lCHLEB\r1\rA/2.50/2.50/")},
      {"LBTRSLN discounted", [&] { return LBTRSLN(&discounted); },
       Request("1;2$lCHLEB\r1\rA/2.50/2.50/1.00/")},
      {"O_LBTRSLN discounted", [&] { return O_LBTRSLN(&discounted); },
       Request("1;2$lCHLEB\r1\rA/2.50/2.50/1.00/")},
      {"LBTRSLN letter 0", [&] { return LBTRSLN(&noLetter); },
       Request("1;0$lCHLEB\r1\r/2.50/2.50/0/")},

      {"LBDEP_P", [&] { return LBDEP_P(&deposit); }, Request("6$d0.50/12\r2\r"),
       [&] { return p_LBDEP_P(&deposit); }},
      {"LBDEPSTR_P", [&] { return LBDEPSTR_P(&deposit); }, Request("7$d0.50/12\r2\r"),
       [&] { return p_LBDEPSTR_P(&deposit); }},
      {"LBDEP_M", [&] { return LBDEP_M(&deposit); }, Request("10$d0.50/12\r2\r"),
       [&] { return p_LBDEP_M(&deposit); }},
      {"LBDEPSTR_M", [&] { return LBDEPSTR_M(&deposit); }, Request("11$d0.50/12\r2\r"),
       [&] { return p_LBDEPSTR_M(&deposit); }},
      {"LBDEP_P amount only", [&] { return LBDEP_P(&bare); }, Request("6$d0.50/")},
      {"TrsDeposit", [&] { return TrsDeposit(Lib().link, 10, &deposit); }, Request("10$d0.50/12\r2\r")},

      {"LBTREXITCAN", [] { return LBTREXITCAN(nullptr, nullptr); }, "\x1bP0$e8E\x1b\\",
       [] { return p_LBTREXITCAN(nullptr, nullptr); }},
      {"LBTREXITCAN with ids", [] { return LBTREXITCAN("AB", "CD"); }, Request("0$eAB\rCD\r")},
      {"LBTREXIT no lines", [&] { return LBTREXIT(&exitFull); },
       Request("1;5;0;1;0;0$eK1\r\r\r\r20.00/15.00/0/")},
      {"LBTREXIT two lines", [&] { return LBTREXIT(&twoLines); },
       Request("1;5;2;1;2;0$eK1\rL1\rL2\r\r20.00/15.00/5.5/")},
      {"LBTREXIT_A", [&] { return LBTREXIT_A(&exitShort); }, Request("1;5$eK1\r20.00/15.00/")},
      {"O_LBTREXIT", [] { return O_LBTREXIT(); }, Request("0$e"), [] { return p_O_LBTREXIT(); }},
      {"TrsExitExt", [&] { return TrsExitExt(Lib().link, &exitExt); },
       Request("1;5;1;1$eK1\rL1\r20.00/15.00/")},
  });
}

// Unlike LBTREXIT, this form drops unused positions: without lines the amounts follow directly
// after the code, and without a discount the frame ends after 15.00.
TEST_F(ReceiptCommandsTest, TrsExitFullLeavesOutWhatIsNotUsed) {
  ExitArgs all = exitFull;
  all.lineCount = 3;
  all.discountKind = 1;
  ExpectSent({
      {"no lines, no discount", [&] { return TrsExitFull(Lib().link, &exitFull); },
       Request("1;5;0;1;0;0$eK1\r20.00/15.00/")},
      {"everything", [&] { return TrsExitFull(Lib().link, &all); },
       Request("1;5;3;1;1;0$eK1\rL1\rL2\rL3\r20.00/15.00/1.00/")},
  });
}

// The second argument is the command code in the frame, the third the limit in milliseconds. One
// deposit command stands for the four, whose frames differ in the leading 6, 7, 10 or 11.
TEST_F(ReceiptCommandsTest, EveryCommandWaitsSevenSeconds) {
  HeaderExtArgs header{1, 0, nullptr, nullptr, nullptr};
  ExpectLimit([] { return LBTRSHDR(1); }, "$h", 7000);
  ExpectLimit([&] { return TrsHdrExt(Lib().link, &header); }, "$h", 7000);
  ExpectLimit([&] { return LBTRSLN(&line); }, "$l", 7000);
  ExpectLimit([&] { return LBDEPSTR_M(&deposit); }, "$d", 7000);
  ExpectLimit([] { return LBTREXITCAN(nullptr, nullptr); }, "$e", 7000);
  ExpectLimit([&] { return LBTREXIT(&exitFull); }, "$e", 7000);
  ExpectLimit([&] { return LBTREXIT_A(&exitShort); }, "$e", 7000);
  ExpectLimit([&] { return TrsExitExt(Lib().link, &exitExt); }, "$e", 7000);
  ExpectLimit([&] { return TrsExitFull(Lib().link, &exitFull); }, "$e", 7000);
  ExpectLimit([] { return O_LBTREXIT(); }, "$e", 7000);
}

// The whole record after the call equals the record before with exactly the described fields
// replaced.
template <typename Record>
void ExpectRecord(const Record& actual, const Record& expected) {
  // Compares the pointers, not the texts behind them, so a pointer exchanged for one with equal
  // text fails too. This works because the records are packed and hold no padding bytes of
  // undefined value.
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(Record)), 0);
}

TEST_F(ReceiptCommandsTest, CommandsRewriteOnlyTheDescribedFieldsOfTheCallersRecord) {
  // Goes one past the three line slots. With 1 the first line stays and the other two become null;
  // with 4 the header is refused and its record must come back unchanged.
  for (uint8_t used = 0; used <= 4; ++used) {
    SCOPED_TRACE(int(used));
    AcceptNext("$h");
    HeaderExtArgs header{5, used, "E1", "E2", "E3"};
    HeaderExtArgs expected = header;
    if (used < 3) expected.extraLine3 = nullptr;
    if (used < 2) expected.extraLine2 = nullptr;
    if (used < 1) expected.extraLine1 = nullptr;
    (void)TrsHdrExt(Lib().link, &header);
    ExpectRecord(header, expected);

    AcceptNext("$e");
    ExitExtArgs ext = exitExt;
    ext.lineCount = used;
    ExitExtArgs extExpected = ext;
    if (used < 3) extExpected.line3 = nullptr;
    if (used < 2) extExpected.line2 = nullptr;
    if (used < 1) extExpected.line1 = nullptr;
    (void)TrsExitExt(Lib().link, &ext);
    ExpectRecord(ext, extExpected);
  }

  for (uint8_t discountKind : {0, 2}) {
    SCOPED_TRACE(int(discountKind));
    AcceptNext("$e");
    ExitArgs exported = exitFull;
    exported.lineCount = 1;
    exported.discountKind = discountKind;
    ExitArgs expected = exported;
    (void)LBTREXIT(&exported);
    EXPECT_STREQ(exported.line2, "");
    EXPECT_STREQ(exported.line3, "");
    // The test cannot know the address of the empty text. It takes the pointer over once the
    // content is checked, so the byte comparison still covers the other fields.
    expected.line2 = exported.line2;
    expected.line3 = exported.line3;
    if (discountKind == 0) {
      const AmountConverter converter = exported.discount.converter;  // packed: copied first
      EXPECT_EQ(converter, nullptr);
      EXPECT_STREQ(static_cast<const char*>(exported.discount.source), "0");
      expected.discount = exported.discount;
    }
    ExpectRecord(exported, expected);

    AcceptNext("$e");
    ExitArgs internal = exitFull;
    internal.lineCount = 1;
    internal.discountKind = discountKind;
    expected = internal;
    // TrsExitFull stores nulls where LBTREXIT stores "" and "0". A null leaves the field out of
    // the frame, while an empty text still sends its CR.
    expected.line2 = expected.line3 = nullptr;
    if (discountKind == 0) expected.discount = {nullptr, nullptr};
    (void)TrsExitFull(Lib().link, &internal);
    ExpectRecord(internal, expected);
  }
}

TEST_F(ReceiptCommandsTest, RefusalsSendNothing) {
  // Each case breaks one thing in a fresh copy of the valid line, so the code returned can be
  // traced to that change. The change is captured by value because lineWith has returned before it
  // runs.
  auto lineWith = [this](auto change) {
    return [this, change] {
      SaleLineArgs a = line;
      change(a);
      return LBTRSLN(&a);
    };
  };
  auto exitWith = [this](auto change) {
    return [this, change] {
      ExitArgs a = exitFull;
      change(a);
      return LBTREXIT(&a);
    };
  };
  const std::string name41(41, 'N');
  // The low bits hold the zero-based position of the refused parameter. In a sale line the
  // discount kind is 1, the name 2, the quantity 3, the price 5, the gross 6 and the discount 7.
  // Rules about pairs return a plain -60.
  ExpectRefused({
      {"LBTRSHDR 81", [] { return LBTRSHDR(81); }, PARAM_ERR_RANGE | 0},
      {"TrsHdrExt 49 lines",
       [] {
         // 49 lines are too many here although LBTRSHDR takes 80; the two headers have separate
         // ranges.
         HeaderExtArgs a{49, 0, nullptr, nullptr, nullptr};
         return TrsHdrExt(Lib().link, &a);
       },
       PARAM_ERR_RANGE | 0},
      {"TrsHdrExt 4 extra lines",
       [] {
         HeaderExtArgs a{1, 4, "E1", "E2", "E3"};
         return TrsHdrExt(Lib().link, &a);
       },
       PARAM_ERR_RANGE | 1},
      {"TrsHdrExt extra line of 41",
       [&] {
         HeaderExtArgs a{1, 1, name41.c_str(), nullptr, nullptr};
         return TrsHdrExt(Lib().link, &a);
       },
       PARAM_ERR_LENGTH | 2},

      {"LBTRSLN discount kind 5", lineWith([](SaleLineArgs& a) { a.discountKind = 5; }),
       PARAM_ERR_RANGE | 1},
      {"LBTRSLN name of 41", lineWith([&](SaleLineArgs& a) { a.name = name41.c_str(); }),
       PARAM_ERR_LENGTH | 2},
      {"LBTRSLN quantity 1,5", lineWith([](SaleLineArgs& a) { a.quantity = Text("1,5"); }),
       PARAM_ERR_FORMAT | 3},
      {"LBTRSLN price of 7 digits", lineWith([](SaleLineArgs& a) { a.price = Text("1234567"); }),
       PARAM_ERR_LENGTH | 5},
      {"LBTRSLN price of 11 characters",
       lineWith([](SaleLineArgs& a) { a.price = Text("123456.1234"); }), PARAM_ERR_LENGTH | 5},
      {"LBTRSLN gross 2,50", lineWith([](SaleLineArgs& a) { a.gross = Text("2,50"); }),
       PARAM_ERR_FORMAT | 6},
      {"LBTRSLN discount of 3 decimals", lineWith([](SaleLineArgs& a) {
         // The kind must be set as well. With kind 0 the discount text is not used, and "1.001"
         // would go unnoticed.
         a.discountKind = 1;
         a.discount = Text("1.001");
       }),
       PARAM_ERR_LENGTH | 7},
      {"O_LBTRSLN null record", [] { return O_LBTRSLN(nullptr); }, PARAM_ERR_ACCESS},

      {"LBDEP_P number alone",
       [] {
         DepositArgs a{Text("1.00"), "12", Text(nullptr)};
         return LBDEP_P(&a);
       },
       -60},
      {"LBDEP_M quantity alone",
       [] {
         DepositArgs a{Text("1.00"), nullptr, Text("2")};
         return LBDEP_M(&a);
       },
       -60},
      {"LBDEPSTR_P number of 5",
       [] {
         // The position counts the kind that LBDEPSTR_P puts in front: kind 7 is at 0, the amount
         // at 1 and the number at 2.
         DepositArgs a{Text("1.00"), "12345", Text("2")};
         return LBDEPSTR_P(&a);
       },
       PARAM_ERR_LENGTH | 2},

      {"LBTREXITCAN short id alone", [] { return LBTREXITCAN("1", nullptr); }, -60},
      {"LBTREXITCAN long id alone", [] { return p_LBTREXITCAN(nullptr, "1"); }, -60},
      {"LBTREXIT accept 2", exitWith([](ExitArgs& a) { a.accept = 2; }), PARAM_ERR_RANGE | 0},
      {"LBTREXIT param2 100", exitWith([](ExitArgs& a) { a.param2 = 100; }), PARAM_ERR_RANGE | 1},
      {"LBTREXIT 4 lines", exitWith([](ExitArgs& a) { a.lineCount = 4; }), PARAM_ERR_RANGE | 2},
      {"LBTREXIT discount 100.00", exitWith([](ExitArgs& a) {
         a.discountKind = 1;
         a.discount = Text("100.00");
       }),
       PARAM_ERR_LENGTH | 12},
      {"LBTREXIT_A accept 2",
       [this] {
         ExitShortArgs a = exitShort;
         a.accept = 2;
         return LBTREXIT_A(&a);
       },
       PARAM_ERR_RANGE | 0},
      {"TrsExitExt code of 4",
       [this] {
         ExitExtArgs a = exitExt;
         a.code = "K123";
         return TrsExitExt(Lib().link, &a);
       },
       PARAM_ERR_LENGTH | 4},
  });
}

TEST_F(ReceiptCommandsTest, WholeReceiptWithPaymentFormsIsConfirmedCommandByCommand) {
  // The prices add up to 20.00, as do the payments of 10.00, 5.00 and 5.00 further down.
  const uint32_t prices[3] = {250, 1299, 451};
  const std::string texts[3] = {"2.50", "12.99", "4.51"};
  const char* names[3] = {"CHLEB", "MASLO", "MLEKO"};
  const uint8_t formTypes[3] = {1, 3, 5};
  const char* formNames[3] = {"Gotowka", "Karta", "Bon"};
  const AmountArg formAmounts[3] = {Text("10.00"), Text("5.00"), Text("5.00")};
  // Zeroed first, so counts not set below go out as 0 and amounts not set appear as "0/".
  XEnd1Args end{};
  end.formCount = 3;
  end.formTypes = formTypes;
  end.code = "K1";
  end.formNames = formNames;
  end.formAmounts = formAmounts;
  end.amount21 = Text("20.00");
  end.amount22 = Text("20.00");

  std::vector<std::string> expected;
  AcceptNext("$h");
  ASSERT_EQ(LBTRSHDR(3), 0);
  // Every command adds two writes: its frame, then the ENQ byte 0x05 that asks the printer for
  // confirmation.
  expected = {Request("3$h"), "\x05"};
  for (uint8_t i = 0; i < 3; ++i) {
    SaleLineArgs sale{uint8_t(i + 1),
                      0,
                      names[i],
                      Text("1"),
                      'A',
                      {&AmountToText, &prices[i]},
                      {&AmountToText, &prices[i]},
                      Text(nullptr)};
    AcceptNext("$l");
    ASSERT_EQ(LBTRSLN(&sale), 0) << int(i);
    expected.push_back(Request(std::to_string(i + 1) + ";0$l" + names[i] + "\r1\rA/" + texts[i] +
                               "/" + texts[i] + "/0/"));
    expected.push_back("\x05");
  }
  AcceptNext("$y");
  ASSERT_EQ(LBTRXEND1(&end), 0);
  expected.push_back(
      Request("0;0;0;0;0;0;0;0;3;0;0;1;3;5$yK1\rGotowka\rKarta\rBon\r"
              "20.00/20.00/0/0/10.00/5.00/5.00/0/"));
  expected.push_back("\x05");
  // Compared over the whole session, so a resent frame, an extra ENQ or a changed order fails here
  // even if each call returned 0.
  EXPECT_EQ(wire.writes, expected);
}

}  // namespace
}  // namespace paragon::testing
