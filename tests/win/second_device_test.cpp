// The second command family through paragon.dll and a Wine COM port, with the virtual printer's
// second device on the other end of the line (paragon-vprinter --device second, started by
// run_with_peers.sh --vprinter): one whole transaction, then the device's totals and status and
// what it printed.
#include <gtest/gtest.h>
#include <windows.h>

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

// Runs one transaction from login to logout on a single open port. The ASSERT lines stop it where
// later steps would be meaningless, while the EXPECT lines let it go on and report more.
TEST(SecondDeviceTest, TransactionIsConfirmedBookedAndPrinted) {
  const char* port = FromEnvironment("PARAGON_PRINTER_PORT");
  ASSERT_STRNE(port, "") << "run through run_with_peers.sh --vprinter";
  ASSERT_EQ(SetTimeoutDialogFunc(GiveUp), 0);
  ASSERT_EQ(Port_Open(port, 9600), 0) << port;
  ASSERT_EQ(I_TRSEXIT(), 0) << "nothing left open";

  const I_TextArgs jan{"JAN"};
  const I_TextArgs header{"STOLIK 4"};
  // 2.000 at 2.50 makes 5.00, which comes back in totals[0]; the butter's 4.99 comes back in
  // totals[1].
  const I_LineArgs bread{
      1, 0, 1001, "CHLEB", AmountText("2.000"), AmountText("2.50"), 0, AmountText("0")};
  // The escape ends before O, which is no hex digit, so the literal needs no split.
  const I_ItemArgs butter{1, 1002, "MAS\x9CO", AmountText("4.99")};  // MASŁO, Mazovia
  const I_EndArgs end{
      AmountText("9.99"),
      1,
      {AmountText("20.00"), AmountText("0"), AmountText("0"), AmountText("0"), AmountText("0")}};
  ASSERT_EQ(I_LOGIN(&jan), 0);
  ASSERT_EQ(p_I_TRSHDR(&header), 0);
  // Zeroed first, so each 1 expected below must come from the call.
  I_CashRegisterStatus enq{};
  ASSERT_EQ(I_GetStatus_CashRegister(&enq), 0);
  EXPECT_EQ((std::vector<int32_t>{enq.Bit4, enq.Bit3, enq.Bit2}), (std::vector<int32_t>{1, 1, 1}))
      << "transaction open, operator logged in, last command accepted";
  ASSERT_EQ(I_TRSLNE(&bread), 0);
  ASSERT_EQ(p_I_S_TRSITEM(&butter), 0);
  // One hundredth less than 5.00 + 4.99. The refusal must leave the transaction open, or the
  // correct end after it could not succeed.
  const I_EndArgs wrongTotal{
      AmountText("9.98"),
      0,
      {AmountText("20.00"), AmountText("0"), AmountText("0"), AmountText("0"), AmountText("0")}};
  EXPECT_EQ(I_TRSEND(&wrongTotal), PARAGON_ERR_DEVICE);
  ASSERT_EQ(I_TRSEND(&end), 0);

  I_TotalsRecord totals{};
  ASSERT_EQ(p_I_GETTOT(1, &totals), 0);
  EXPECT_STREQ(totals.totals[0], "5.00");
  EXPECT_STREQ(totals.totals[1], "4.99");
  I_StatusRecord status{};
  ASSERT_EQ(I_GETSTS(&status), 0);
  EXPECT_EQ(status.bytes[1], 0) << "no transaction open";
  EXPECT_EQ(int32_t{status.numbers[0]}, 1) << "transactions";
  // In hundredths: 20.00 paid less 10.01 change leaves 9.99.
  EXPECT_EQ(int32_t{status.numbers[5]}, 999) << "cash in the drawer";
  ASSERT_EQ(I_LOGOUT(), 0);
  (void)Port_Close();

  const std::string paper = ReadWholeFile(FromEnvironment("PARAGON_PRINTER_PAPER"));
  // A text ending in \n matches only at the end of a printed line, so nothing may follow the name
  // or the change there.
  for (const char* text : {"TRANSAKCJA", "STOLIK 4", "CHLEB\n", "2 x 2.50", "MASŁO\n", "SUMA",
                           "9.99", "Reszta", "10.01\n", "operator JAN"}) {
    EXPECT_NE(paper.find(text), std::string::npos) << text << " not in:\n" << paper;
  }
}

}  // namespace
