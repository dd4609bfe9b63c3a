// The serial link through paragon.dll and a Wine COM port, with a device on the other end of the
// line (serial_peer, started by run_with_peers.sh): the Win32 serial calls and their time-outs for
// real. A command's full cycle goes here as another TEST_F of ComPortTest once the device on
// PARAGON_TEST_PORT answers it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "dll_test_support.h"
#include "paragon/paragon.h"

namespace {

using paragon::testing::FromEnvironment;
using paragon::testing::GiveUp;
using paragon::testing::ReadWholeFile;

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STRNE(port_, "") << "run through run_with_peers.sh, which provides the COM ports";
    ASSERT_EQ(SetTimeoutDialogFunc(GiveUp), 0);
    ASSERT_EQ(Port_Open(port_, 9600), 0) << port_;
  }
  void TearDown() override { (void)Port_Close(); }
  const char* port_ = FromEnvironment("PARAGON_TEST_PORT");
};

TEST_F(ComPortTest, StatusQueriesAreAnsweredOverTheLine) {
  CashRegisterStatus cash{7, 7, 7, 7};
  ASSERT_EQ(GetStatus_CashRegister(&cash), 0);
  EXPECT_EQ((std::vector<int32_t>{cash.Bit3, cash.Bit2, cash.Bit1, cash.Bit0}),
            (std::vector<int32_t>{0, 1, 0, 0}));
  PrinterStatus printer{7, 7, 7};
  ASSERT_EQ(p_GetStatus_Printer(&printer), 0);
  EXPECT_EQ((std::vector<int32_t>{printer.Bit2, printer.Bit1, printer.Bit0}),
            (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(DfENQ(), 0x64);
  EXPECT_EQ(DfDLE(), 0x75);
}

// The device answers only at 9600 baud, so its silence shows that the new speed reached the line.
TEST_F(ComPortTest, SpeedChangeReachesTheLine) {
  ASSERT_EQ(p_Port_SetBaudRate(19200), 0);
  CashRegisterStatus cash;
  EXPECT_EQ(GetStatus_CashRegister(&cash), -20);
  ASSERT_EQ(Port_SetBaudRate(9600), 0);
  EXPECT_EQ(GetStatus_CashRegister(&cash), 0);
}

TEST_F(ComPortTest, OneOpenPortAtATimeAndUnknownNamesAreRefused) {
  EXPECT_EQ(Port_Open(port_, 9600), -1);
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(p_Port_Open("\\\\.\\PARAGON_NO_SUCH_PORT", 9600), -4);
  EXPECT_EQ(Port_Open(port_, 9600), 0);
}

TEST_F(ComPortTest, TrafficLogRecordsTheExchange) {
  const std::string log = ::testing::TempDir() + "paragon_com_port.log";
  ASSERT_EQ(Port_LoggingStart(log.c_str()), 0);
  PrinterStatus printer;
  ASSERT_EQ(GetStatus_Printer(&printer), 0);
  ASSERT_EQ(Port_LoggingStop(), 0);
  EXPECT_EQ(ReadWholeFile(log), "\nWritten:\n10 " + std::string(48, ' ') + ".\n\nRead:\n75 " +
                                    std::string(48, ' ') + "u\n");
  DeleteFileA(log.c_str());
}

TEST(SilentLine, StatusQueryGivesUpAfterOneSecond) {
  const char* port = FromEnvironment("PARAGON_SILENT_PORT");
  ASSERT_STRNE(port, "") << "run through run_with_peers.sh, which provides the COM ports";
  ASSERT_EQ(Port_Open(port, 9600), 0) << port;
  I_CashRegisterStatus cash;
  const DWORD start = GetTickCount();
  EXPECT_EQ(I_GetStatus_CashRegister(&cash), -20);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 950u);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_EQ(Port_Close(), 0);
}

}  // namespace
