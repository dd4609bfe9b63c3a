// A whole receipt through paragon.dll and a Wine COM port, with the virtual printer on the other
// end of the line (paragon-vprinter, started by run_with_peers.sh --vprinter); then what it
// printed, read from the paper roll it writes to a file; and the same through the convenience
// layer. Each test runs against a printer just switched on.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dll_test_support.h"
#include "paragon/paragon.h"

namespace {

using paragon::testing::AmountText;
using paragon::testing::FromEnvironment;
using paragon::testing::GiveUp;
using paragon::testing::ReadWholeFile;

// Nothing is multiplied here: the caller gives a gross that fits quantity and price, such as 2 x
// 2.50 = 5.00.
SaleLineArgs Line(uint8_t no, const char* name, const char* quantity, char letter,
                  const char* price, const char* gross) {
  return {no,
          0,
          name,
          AmountText(quantity),
          letter,
          AmountText(price),
          AmountText(gross),
          AmountText(nullptr)};
}

// The fields start at 7, a value no flag takes, so one the call leaves unfilled fails the
// comparison. The result's order is receipt open, last command accepted, operator logged in.
std::vector<int32_t> Enq() {
  CashRegisterStatus s{7, 7, 7, 7};
  EXPECT_EQ(GetStatus_CashRegister(&s), 0);
  return {s.Bit3, s.Bit2, s.Bit1};
}

class VirtualPrinterTest : public ::testing::Test {
 protected:
  // When an ASSERT fails here, gtest skips the test's body but still runs TearDown.
  void SetUp() override {
    ASSERT_STRNE(port_, "") << "run through run_with_peers.sh --vprinter";
    ASSERT_EQ(SetTimeoutDialogFunc(GiveUp), 0);
    ASSERT_EQ(Port_Open(port_, 9600), 0) << port_;
    // The connect sequence: error numbers in the answers, no receipt left open.
    ASSERT_EQ(LBSERM(3), 0);
    // Must succeed with no receipt open as well, which is the usual case at this point.
    ASSERT_EQ(LBTREXITCAN(nullptr, nullptr), 0);
  }
  // The result is dropped because the port may already be closed, as after DfDisconnect in a
  // derived test.
  void TearDown() override { (void)Port_Close(); }

  const char* port_ = FromEnvironment("PARAGON_PRINTER_PORT");
  const std::string paper_ = FromEnvironment("PARAGON_PRINTER_PAPER");
};

// The same two sales are followed through three places: the flags after each stage, the printer's
// counters and the paper. The counters are read only after the receipt has ended.
TEST_F(VirtualPrinterTest, ReceiptIsConfirmedBookedAndPrinted) {
  LoginArgs login{0, "JAN", "1"};
  ASSERT_EQ(LBLOGIN(&login), 0);
  ASSERT_EQ(LBTRSHDR(2), 0);
  EXPECT_EQ(Enq(), (std::vector<int32_t>{1, 1, 1}))
      << "receipt open, last command accepted, operator logged in";
  const SaleLineArgs bread = Line(1, "CHLEB", "2", 'A', "2.50", "5.00");
  const SaleLineArgs butter = Line(2, "MAS\x9CO", "1", 'B', "4.99", "4.99");  // MASŁO, Mazovia
  ASSERT_EQ(LBTRSLN(&bread), 0);
  ASSERT_EQ(p_LBTRSLN(&butter), 0);

  static const char* const lines[] = {"Dzi\x91kujemy"};  // Dziękujemy
  XEnd1Args end{};
  // Must match the number of entries in lines.
  end.lineCount = 1;
  end.flag11 = 1;  // cash handed over
  end.code = "001";
  end.lines = lines;
  end.amount21 = AmountText("9.99");  // total
  end.amount22 = AmountText("9.99");  // due
  end.discount = AmountText("0");
  // 20.00 handed over for 9.99 gives the change of 10.01 looked for on the paper.
  end.amount24 = AmountText("20.00");
  end.amount26 = AmountText("0");
  ASSERT_EQ(LBTRXEND1(&end), 0);
  EXPECT_EQ(Enq(), (std::vector<int32_t>{0, 1, 1})) << "the receipt is closed";

  StatusRecord status{};
  ASSERT_EQ(LBFSTRQ(&status), 0);
  EXPECT_EQ(int32_t{status.value}, 1) << "receipts printed";
  EXPECT_STREQ(status.amounts[0], "5.00");
  EXPECT_STREQ(status.amounts[1], "4.99");
  // The drawer keeps the cash less the change, 20.00 - 10.01, not the 20.00 handed over.
  EXPECT_STREQ(status.amounts[7], "9.99") << "drawer";

  // The printer writes each document out before it answers the command that ends it.
  const std::string paper = ReadWholeFile(paper_);
  for (const char* text : {"PARAGON FISKALNY", "CHLEB\n", "2 x 2.50", "MASŁO\n", "SUMA PLN",
                           "Reszta", "10.01\n", "Dziękujemy\n", "kasjer 001  JAN"}) {
    EXPECT_NE(paper.find(text), std::string::npos) << text << " not in:\n" << paper;
  }
}

// Checks a refusal from both sides: the library's error code with the printer's own error behind
// it, and the receipt, which stays open until it is cancelled and leaves no turnover.
TEST_F(VirtualPrinterTest, RefusedLineGivesThePrinterErrorAndChangesNothing) {
  ASSERT_EQ(LBTRSHDR(0), 0);
  const SaleLineArgs inactive = Line(1, "SOK", "1", 'E', "3.00", "3.00");  // E is undefined
  EXPECT_EQ(LBTRSLN(&inactive), -25);
  // The top two bytes hold the characters '$' and 'l', the low half the printer's error number:
  // 0x24, 0x6C and 18 make 0x246C0012.
  EXPECT_EQ(GetDeviceError(), int32_t('$') << 24 | int32_t('l') << 16 | 18);
  // The last flag is 0 because this test never logs an operator in.
  EXPECT_EQ(Enq(), (std::vector<int32_t>{1, 0, 0})) << "receipt open, last command refused";
  ASSERT_EQ(LBTREXITCAN(nullptr, nullptr), 0);
  EXPECT_NE(ReadWholeFile(paper_).find("PARAGON ANULOWANY"), std::string::npos);
  StatusRecord status{};
  ASSERT_EQ(LBFSTRQ(&status), 0);
  EXPECT_STREQ(status.amounts[0], "0.00");
}

// The same printer through the convenience layer, which connects by port number.
class ConvenienceTest : public VirtualPrinterTest {
 protected:
  // The base class leaves the printer with no receipt open; its port is then closed so that
  // DfConnect can open the same one by number.
  void SetUp() override {
    VirtualPrinterTest::SetUp();
    ASSERT_EQ(Port_Close(), 0);
    // sscanf returns the count of values read: "COM7" gives 1 and sets 7, while a name of another
    // form gives 0 and stops the test here.
    ASSERT_EQ(std::sscanf(port_, "COM%d", &portNumber_), 1) << port_;
  }
  int portNumber_ = 0;
};

// Amounts go in as whole hundredths, so 250 is 2.50, and the calls answer 1 for success where the
// LB functions answer 0.
TEST_F(ConvenienceTest, ReceiptWithDiscountsAndPaymentForms) {
  ASSERT_EQ(DfConnect(portNumber_), 1);
  ASSERT_EQ(DfLogin(0, "1", "JAN"), 1);
  ASSERT_EQ(DfTrsHdr(3, 1, "Stolik 5", nullptr, nullptr), 1);
  ASSERT_EQ(DfTrsLnSmp(1, "CHLEB", "2", 'A', 250, 500), 1);
  // The 1 after the line number turns the discount on: 10.00 less 1.00 leaves 9.00.
  ASSERT_EQ(DfTrsLnExt(2, 1, "MAS\x9CO", "1", 'B', 1000, 1000, 100), 1);  // MASŁO, Mazovia
  // Here the discount kind is 0, so the 999 must be ignored and the line stays 1.50. The sales are
  // then 5.00 + 9.00 + 1.50 = 15.50.
  ASSERT_EQ(DfTrsLnExt(3, 0, "WODA", "1", 'A', 150, 150, 999), 1);
  // Sales 15.50, receipt discount 0.50, card 5.00, cash 20.00: change 10.00.
  ASSERT_EQ(DfTrsXEnd(1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, "001", "Dzi\x91kujemy", "", "", "", "",
                      "KARTA", "", "", 1550, 2000, 50, 500, 0, 0, 0, 0, 0),
            1);
  ASSERT_EQ(DfIncCsh(0, 5000), 1);

  uint8_t bytes[9];
  int32_t rates[6] = {}, receipts = 0, amounts[6] = {}, drawer = 0;
  char serial[200];
  ASSERT_EQ(
      DfFStRqDecode(&bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6],
                    &bytes[7], &bytes[8], rates, &receipts, amounts, &drawer, serial),
      1);
  EXPECT_EQ(bytes[0], 3) << "rates A, B and C at power-on";
  EXPECT_EQ(std::vector<int32_t>(rates, rates + 3), (std::vector<int32_t>{2200, 700, 0}));
  EXPECT_EQ(receipts, 1);
  // 15.50 less the receipt discount of 0.50. Only the sum is compared, so the test does not fix
  // how that discount is shared between rates A and B.
  EXPECT_EQ(amounts[0] + amounts[1], 1500) << "the receipt's turnover";
  // Cash of 20.00 less 10.00 change, then the 50.00 paid in by DfIncCsh; the card's 5.00 never
  // reaches the drawer.
  EXPECT_EQ(drawer, 1000 + 5000);
  ASSERT_EQ(DfDayRepStd(), 1);

  const std::string paper = ReadWholeFile(paper_);
  for (const char* text : {"Stolik 5", "MASŁO\n", "Rabat", "KARTA", "Reszta", "Dziękujemy"}) {
    EXPECT_NE(paper.find(text), std::string::npos) << text << " not in:\n" << paper;
  }
}

// The refused line answers only 0, so the reason has to be fetched afterwards, as a number and
// then as a text.
TEST_F(ConvenienceTest, RefusalIsReadBackAsNumbersAndTexts) {
  ASSERT_EQ(DfConnect(portNumber_), 1);
  ASSERT_EQ(DfTrsHdr(1, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DfTrsLnSmp(1, "SOK", "1", 'E', 300, 300), 0) << "E is undefined";
  EXPECT_EQ(DfErNRq(), 18);
  char text[142], extra[1];
  // The number is asked for a second time, so reading it must not clear it.
  ASSERT_EQ(DfErrorDescription(DfErNRq(), text, extra), 1);
  // The literal is split after some escapes because a hex escape takes every hex digit that
  // follows: without the break, \xea would swallow the d of "dne".
  EXPECT_STREQ(text,
               "B\xb3\xea"
               "dne oznaczenie stawki PTU, tak\xbf"
               "e pr\xf3"
               "ba sprzeda\xbfy w stawce nieaktywnej");
  // Set to values other than the expected zeros, so that the call must write all three.
  uint8_t mode = 3;
  char command1 = 'x', command2 = 'x';
  EXPECT_EQ(DfSErMExt(&mode, &command1, &command2), 1);
  // As ints, the two chars are compared and shown as numbers.
  EXPECT_EQ(std::vector<int>({mode, command1, command2}), (std::vector<int>{0, 0, 0}));
  // The refused line left the receipt open, so it is cancelled before the connection ends.
  EXPECT_EQ(DfTrsExitCancel(), 1);
  EXPECT_EQ(DfDisconnect(), 1);
}

}  // namespace
