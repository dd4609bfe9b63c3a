// Receipts and cash: a whole sale with its totals, and the refusals with their error numbers.
#include "device_fixture.h"

namespace vprinter::testing {
namespace {

using DeviceReceiptTest = DeviceTest;

TEST_F(DeviceReceiptTest, WholeReceiptIsBookedIntoTheDayAndTheDrawer) {
  // The header announces two lines; the sale and the SER line below fill that count exactly.
  ASSERT_EQ(Cmd("2$h"), Confirm("$h"));
  ASSERT_EQ(Cmd(SaleLine(1, "CHLEB", "2", 'A', "2.50", "5.00")), Confirm("$l"));
  // 0.333 kg x 3.99 = 1.32867, rounded to 1.33.
  ASSERT_EQ(Cmd("2;0$lSER\r0.333\rB/3.99/1.33/"), Confirm("$l"));
  // The total is 5.00 + 1.33 = 6.33 and the customer hands over 10.00, so 3.67 is change and the
  // drawer gains only 6.33.
  ASSERT_EQ(Cmd(Accept("10.00", "6.33")), Confirm("$e"));
  // Bit 0x04 of the status byte says that the last command was accepted, and bit 0x08, set while a
  // receipt is open, is clear again.
  EXPECT_EQ(Enq(), 0x64);
  EXPECT_FALSE(s.receipt);
  // The day's totals are whole hundredths kept by letter, index 0 for A and 1 for B, so 5.00 is
  // 500.
  EXPECT_EQ(s.day.byLetter[0], 500);
  EXPECT_EQ(s.day.byLetter[1], 133);
  EXPECT_EQ(s.day.receipts, 1);
  EXPECT_EQ(s.cash, 633) << "the change went back to the customer";
  EXPECT_EQ(s.receiptNumber, 1);
  EXPECT_EQ(s.goods.at("CHLEB"), 'A');

  // A payment of 0 is an exact payment; a cancelled receipt books nothing but the count.
  Cmd("0$h");
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  ASSERT_EQ(Cmd(Accept("0", "2.50")), Confirm("$e"));
  Cmd("0$h");
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  ASSERT_EQ(Cmd("0$e"), Confirm("$e"));
  // Only the paid receipt adds to the earlier 500, giving 750. The drawer goes the same way, 633 +
  // 250 = 883, because a payment of 0 counts as 2.50 handed over.
  EXPECT_EQ(s.day.byLetter[0], 750);
  EXPECT_EQ(s.day.receipts, 2);
  EXPECT_EQ(s.day.cancelled, 1);
  EXPECT_EQ(s.cash, 883);
}

// One refused command: the state is built by sending `before` in order, then `body` must fail with
// `error`. `what` also becomes the test's name, so it has to stay unique after the generator below
// replaces its punctuation.
struct Refusal {
  const char* what;
  std::vector<std::string> before;  // command bodies sent first, each must be accepted
  std::string body;
  int error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.what;
}

class DeviceRefusalTest : public DeviceTest, public ::testing::WithParamInterface<Refusal> {};

// The receipt, its line count and the drawer are noted after the preparing commands and compared
// after the refused one, so a command that is refused but leaves half its work behind fails here
// too.
TEST_P(DeviceRefusalTest, IsRefusedWithItsNumberAndChangesNothing) {
  const Refusal& c = GetParam();
  // The first two bytes of an answer open the frame and the error number follows them, so a "0" at
  // index 2 means the command was accepted. Stopping here keeps a broken preparation from passing
  // as the refusal under test.
  for (const std::string& b : c.before) ASSERT_EQ(Cmd(b).substr(2, 1), "0") << b;
  const bool open = bool(s.receipt);
  const size_t lines = open ? s.receipt->lines.size() : 0;
  const int64_t cash = s.cash;
  // The parameters before the code are digits and semicolons, so the first # or $ starts the
  // two-character code: "1;0$lX" gives "$l". The confirmation must name that same code.
  const std::string code = c.body.substr(c.body.find_first_of("#$"), 2);
  EXPECT_EQ(Cmd(c.body), Confirm(code, c.error));
  // The status is read before anything else is sent, because a later accepted request sets this
  // bit again.
  EXPECT_EQ(Enq() & 4, 0);
  EXPECT_EQ(LastError(), c.error);
  EXPECT_EQ(bool(s.receipt), open);
  // The lines can be looked at only while there is a receipt; for the cases without one, the check
  // above has already compared the open state.
  if (open) {
    EXPECT_EQ(s.receipt->lines.size(), lines);
  }
  EXPECT_EQ(s.cash, cash);
}

// One line of 1 x 2.50 under letter A, so cases that sell just this line have a total of 2.50.
const std::string kLine = SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50");

// Each case breaks one rule and keeps the rest of its command valid. For example 2 x 1.25 is 2.50,
// not 2.40; a discount of 1.01 on 1.00 goes below zero; 2.00 does not pay 2.50; 5.01 cannot leave
// a drawer holding 5.00. A rate of 101.00 switches its letter off, which is why letter B is
// refused there. A case that needs an open receipt must list the header in `before`, otherwise it
// would get the error for a missing receipt.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceRefusalTest,
    ::testing::Values(
        Refusal{"line outside a receipt", {}, kLine, 21},
        Refusal{"inactive letter", {"0$h"}, SaleLine(1, "X", "1", 'E', "1.00", "1.00"), 18},
        Refusal{"lower-case letter", {"0$h"}, SaleLine(1, "X", "1", 'a', "1.00", "1.00"), 18},
        Refusal{"letter switched off",
                {"3$p22.00/101.00/0.00/", "0$h"},
                SaleLine(1, "X", "1", 'B', "1.00", "1.00"),
                18},
        Refusal{
            "quantity x price != gross", {"0$h"}, SaleLine(1, "X", "2", 'A', "1.25", "2.40"), 20},
        Refusal{"gross with a third decimal",
                {"0$h"},
                SaleLine(1, "X", "1", 'A', "1.005", "1.005"),
                20},
        Refusal{"discount below zero", {"0$h"}, "1;1$lX\r1\rA/1.00/1.00/1.01/", 20},
        Refusal{"discount without its kind", {"0$h"}, "1;0$lX\r1\rA/1.00/1.00/0.10/", 22},
        Refusal{"zero quantity", {"0$h"}, SaleLine(1, "X", "0", 'A', "1.00", "0.00"), 17},
        Refusal{"comma in quantity", {"0$h"}, SaleLine(1, "X", "1,5", 'A', "1.00", "1.50"), 17},
        Refusal{"empty name", {"0$h"}, SaleLine(1, "", "1", 'A', "1.00", "1.00"), 16},
        Refusal{"zero price", {"0$h"}, SaleLine(1, "X", "1", 'A', "0", "0.00"), 19},
        Refusal{"line beyond the announced count",
                {"1$h", kLine},
                SaleLine(2, "CHLEB", "1", 'A', "2.50", "2.50"),
                23},
        Refusal{"name held under another letter",
                {"0$h", kLine},
                SaleLine(2, "CHLEB", "1", 'B', "2.50", "2.50"),
                39},
        Refusal{"second header", {"0$h"}, "0$h", 4},
        Refusal{"wrong total", {"0$h", kLine}, Accept("5.00", "2.40"), 27},
        Refusal{"payment short", {"0$h", kLine}, Accept("2.00", "2.50"), 26},
        Refusal{"end of no receipt", {}, Accept("2.50", "2.50"), 29},
        Refusal{"end of an empty receipt", {"0$h"}, Accept("0", "0.00"), 23},
        Refusal{"cashier code too long", {"0$h", kLine}, "1;0$e1234\r2.50/2.50/", 25},
        Refusal{"cash out below zero", {"0#i5.00/"}, "0#d5.01/", 32},
        Refusal{"cash move inside a receipt", {"0$h"}, "0#i5.00/", 4},
        Refusal{"daily report inside a receipt", {"0$h"}, "0#r0;0;", 4},
        Refusal{"rates inside a receipt", {"0$h"}, "1$p22.00/", 4},
        Refusal{"rates after sales", {"0$h", kLine, Accept("0", "2.50")}, "1$p22.00/", 8},
        Refusal{"two letters at one rate", {}, "2$p7.00/7.00/", 11},
        Refusal{"eight rates", {}, "8$p1/2/3/4/5/6/7/8/", 11},
        Refusal{"payment form outside a receipt", {}, "1;1$b5.00/KARTA\r", 21},
        Refusal{"deposit outside a receipt", {}, "6$d1.00/", 21},
        Refusal{"void of a deposit never taken", {"0$h"}, "7$d1.00/", 22},
        Refusal{"clock before the last daily report", {"0#r0;0;"}, "23;1;1;0;0;0$c", 7},
        Refusal{"impossible date", {}, "24;2;30;0;0;0$c", 4},
        Refusal{"card number too long",
                {},
                "0;0#g1\r1\r1\r\r\rVISA\r123456789012345678901\r12\r29\r\r10.00/",
                47},
        Refusal{"card amount zero", {}, "0;0#g1\r1\r1\r\r\rVISA\r1234\r12\r29\r\r0/", 51}),
    [](const ::testing::TestParamInfo<Refusal>& i) {
      std::string n = i.param.what;
      // GoogleTest takes only letters, digits and underscores in a parameter name, so "price !=
      // gross" becomes "price____gross". The cast is needed because isalnum is undefined for a
      // negative char.
      for (char& ch : n) ch = isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(DeviceReceiptTest, CancelWithoutAReceiptIsAcceptedSoAConnectCanClearTheLine) {
  EXPECT_EQ(Cmd("0$e"), Confirm("$e"));
  EXPECT_EQ(Enq(), 0x64);
  // The counter holds receipts that were really open when cancelled, so this accepted command
  // leaves it at 0.
  EXPECT_EQ(s.day.cancelled, 0);
}

TEST_F(DeviceReceiptTest, WrongTotalLeavesTheReceiptOpenForACorrectEnd) {
  Cmd("0$h");
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  // The payment of 2.50 would cover the claimed 2.00, so the total alone is the cause of the
  // refusal. The next end succeeds without the line being sent again.
  EXPECT_EQ(Cmd(Accept("2.50", "2.00")), Confirm("$e", 27));
  EXPECT_EQ(Cmd(Accept("2.50", "2.50")), Confirm("$e"));
  EXPECT_EQ(s.day.byLetter[0], 250);
}

TEST_F(DeviceReceiptTest, DiscountsDepositsAndPaymentFormsSettleTogether) {
  Cmd("0$h");
  // 10% off 10.00 on the line, then a 1.00 amount discount on the receipt.
  ASSERT_EQ(Cmd("1;2$lKAWA\r1\rA/10.00/10.00/10.00/"), Confirm("$l"));
  ASSERT_EQ(Cmd("6$d0.50/12\r1\r"), Confirm("$d"));
  ASSERT_EQ(Cmd("1;1$b3.00/KARTA\r"), Confirm("$b"));
  // due: 9.00 - 1.00 + 0.50 = 8.50, paid 3.00 by card and 10.00 cash: change 4.50
  ASSERT_EQ(Cmd("1;0;0;0;1;0$e001\r10.00/9.00/1.00/"), Confirm("$e"));
  // Letter A gets the goods after both discounts, 9.00 - 1.00 = 8.00. The deposit of 0.50 is
  // counted apart and never enters a letter's total.
  EXPECT_EQ(s.day.byLetter[0], 800);
  EXPECT_EQ(s.day.deposits, 50);
  // Cash taken less change is 10.00 - 4.50 = 5.50; the 3.00 paid by card does not reach the
  // drawer.
  EXPECT_EQ(s.cash, 550);
}

TEST_F(DeviceReceiptTest, NewExtendedEndChecksTotalDueAndPaymentForms) {
  // Opens a receipt with one line of 4 x 2.50 = 10.00, the total that the ends below have to
  // match.
  auto sale = [&] {
    Cmd("0$h");
    Cmd(SaleLine(1, "CHLEB", "4", 'A', "2.50", "10.00"));
  };
  // As the high-level end with three payment forms sends it: cash 5.00, forms 2.00 + 3.00 + 0.
  const std::string end =
      "1;0;1;0;0;0;0;0;3;0;1;1;3;5$y1\rJAN\r0\rPARAGON\r\r\r/ przelew\r"
      "10.00/10.00/0/5.00/2.00/3.00/0.00/0/";
  sale();
  ASSERT_EQ(Cmd(end), Confirm("$y"));
  // Of the 10.00 paid, only the 5.00 in cash goes into the drawer; the other 5.00 came through the
  // payment forms.
  EXPECT_EQ(s.cash, 500);
  EXPECT_EQ(s.day.byLetter[0], 1000);

  sale();
  // Each wrong end is the accepted one with a single spot replaced, and all of them run against
  // the same open receipt, since a refusal must not close it.
  std::string wrongDue = end;
  wrongDue.replace(wrongDue.find("10.00/10.00/"), 12, "10.00/9.00/");
  EXPECT_EQ(Cmd(wrongDue), Confirm("$y", 27));
  std::string shortPaid = end;
  // 4.00 + 2.00 + 3.00 is 9.00, one short of the 10.00 due.
  shortPaid.replace(shortPaid.find("/5.00/"), 6, "/4.00/");
  EXPECT_EQ(Cmd(shortPaid), Confirm("$y", 30));
  std::string badType = end;
  // The three form types are 1, 3 and 5; turning the last into 6 makes it a type the device
  // refuses.
  badType.replace(badType.find(";3;5$y"), 6, ";3;6$y");
  EXPECT_EQ(Cmd(badType), Confirm("$y", 30));
  EXPECT_TRUE(s.receipt);
  // The cashier's ids, the code and the deposit numbers within the other texts' bounds; the
  // deposit groups and the ids on the roll.
  const std::string ids = "0;0;1;0;0;0;0;0;0;0;1$y";
  EXPECT_EQ(Cmd(ids + "123456789\rJAN\r0\r10.00/10.00/0/10.00/0/"), Confirm("$y", 33));
  EXPECT_EQ(Cmd(ids + "1\rJAN\rK123\r10.00/10.00/0/10.00/0/"), Confirm("$y", 25));
  const std::string deposit = "0;0;1;0;0;1;0;0;0;0;1$y7\rJAN\rK12\r";
  // The due amount is 10.00 + 0.50 deposit = 10.50, paid with 11.00. The same amounts serve a
  // five-letter deposit number, which is refused, and a four-letter one, which is accepted.
  const std::string amounts = "\r2 szt.\r10.00/10.50/0/11.00/0/0.50/";
  EXPECT_EQ(Cmd(deposit + "ABCDE" + amounts), Confirm("$y", 33));
  ASSERT_EQ(Cmd(deposit + "ABCD" + amounts), Confirm("$y"));
  const std::string roll = device.paper().text();
  for (const char* printed :
       {"Kaucja pobrana ABCD (2 szt.)", "DO ZAPŁATY", "Kasjer 7 JAN\n", "kasjer K12"}) {
    EXPECT_NE(roll.find(printed), std::string::npos) << printed;
  }
  EXPECT_EQ(s.day.deposits, 50);
  sale();
  // The plain high-level end: no ids, no forms, the amount three times.
  EXPECT_EQ(Cmd("1;0;1;0;0;0;0;0;0;0;1$y0\rPARAGON\r10.00/10.00/0/10.00/0/"), Confirm("$y"));
}

class OldDeviceReceiptTest : public DeviceTest {
 protected:
  OldDeviceReceiptTest() : DeviceTest(Generation::kOld) {}
};

// The older generation ends a receipt with "$x" and has its own limits, so the same state is
// reached here through different commands.
TEST_F(OldDeviceReceiptTest, EndsWithTheOldExtendedEndAndKnowsNoNewOne) {
  Cmd("0$h");
  ASSERT_EQ(Cmd("1;0$lCHLEB\r1\rA/2.50/2.50/"), Confirm("$l")) << "old form: no discount field";
  EXPECT_EQ(Cmd("1;0;1;0;0;0;0;0;0;0;0;0;0$y0\r2.50/2.50/0/2.50/0/"), Confirm("$y"))
      << "unknown to this generation";
  // The confirmation above looks like that of an accepted command, so it is the cleared status bit
  // that shows nothing was done.
  EXPECT_EQ(Enq() & 4, 0);
  const std::string xEnd = "1;0;1;0;0;0;0;0;0;0;0$x1JA\rPARAGON\r\r\r\r\r\r\r\r";
  // 2.40 does not match the line's 2.50. The second try has the right total and a payment of 0,
  // taken as exact, so 250 lands in the drawer.
  EXPECT_EQ(Cmd(xEnd + "2.40/0/0/0/0/0/0/0/0/"), Confirm("$x", 27));
  EXPECT_EQ(Cmd(xEnd + "2.50/0/0/0/0/0/0/0/0/"), Confirm("$x"));
  EXPECT_EQ(s.day.byLetter[0], 250);
  EXPECT_EQ(s.cash, 250);
  EXPECT_EQ(Cmd("7$p1/2/3/4/5/6/7/"), Confirm("$p", 11)) << "six rates at most";
}

TEST_F(DeviceReceiptTest, CashInAndOutMoveTheDrawer) {
  EXPECT_EQ(Cmd("0#i100.00/"), Confirm("#i"));
  EXPECT_EQ(Cmd("0#d30.50/"), Confirm("#d"));
  // 100.00 - 30.50 leaves 69.50. Asking for 69.51 is therefore refused, while taking exactly 69.50
  // empties the drawer.
  EXPECT_EQ(s.cash, 6950);
  EXPECT_EQ(Cmd("0#d69.51/"), Confirm("#d", 32));
  EXPECT_EQ(Cmd("0#d69.50/1\rJAN\r"), Confirm("#d"));
  EXPECT_EQ(s.cash, 0);
  EXPECT_EQ(s.day.cashIn, 10000);
  // 30.50 + 69.50 = 100.00; the refused 69.51 is not counted as cash out.
  EXPECT_EQ(s.day.cashOut, 10000);
}

TEST_F(DeviceReceiptTest, DailyReportClosesTheDayIntoFiscalMemory) {
  Cmd("0$h");
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  Cmd(Accept("0", "2.50"));
  ASSERT_EQ(Cmd("0;24;5;23#r1\rJAN\r0;0;"), Confirm("#r"));
  // This assertion is fatal because the next line indexes the first record.
  ASSERT_EQ(s.fiscal.size(), 1u);
  EXPECT_EQ(s.fiscal[0].totals.byLetter[0], 250);
  // Closing the day moves its totals into the new fiscal record and into the last report, and
  // leaves the running day empty.
  EXPECT_TRUE(s.day.Empty());
  EXPECT_EQ(s.lastReport.byLetter[0], 250);
  EXPECT_EQ(Cmd("0;24;5;22#r0;0;"), Confirm("#r", 7)) << "a date before the last record";
  EXPECT_EQ(Cmd("1$p23.00/"), Confirm("$p")) << "rates may change after the report";
}

}  // namespace
}  // namespace vprinter::testing
