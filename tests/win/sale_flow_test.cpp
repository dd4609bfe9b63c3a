// The sale API through paragon.dll and a Wine COM port against the virtual printer of one
// generation (PARAGON_PRINTER_TYPE: 2 newer, 1 older), just switched on: opened with its type,
// VAT table and clock, a receipt with Polish names and a split payment, a cancelled one, cash.
#include <gtest/gtest.h>

#include <string>

#include "dll_test_support.h"

namespace {

using paragon::testing::FromEnvironment;
using paragon::testing::GiveUp;
using paragon::testing::ReadWholeFile;

// One suite name per generation, so that the two programs' tests tell apart in the results.
#if PARAGON_PRINTER_TYPE == 2
#define SALE_SUITE SaleThroughDllOnNewerPrinter
#else
#define SALE_SUITE SaleThroughDllOnOlderPrinter
#endif

TEST(SALE_SUITE, ReceiptsAndCash) {
  const char* port = FromEnvironment("PARAGON_PRINTER_PORT");
  ASSERT_STRNE(port, "") << "run through run_with_peers.sh --vprinter";
  ASSERT_EQ(SetTimeoutDialogFunc(GiveUp), 0);
  constexpr bool kNewer = PARAGON_PRINTER_TYPE == 2;

  ASSERT_EQ(ZebDF_Open(port), 0);
  EXPECT_EQ(ZebDF_GetPrinterType(), PARAGON_PRINTER_TYPE);
  EXPECT_STREQ(ZebDF_GetPrinterInfo(), kNewer ? "VIRTUAL, ver. 2.01" : "VIRTUAL, ver. 1.03");
  const SYSTEMTIME* clock = ZebDF_GetPrinterTime();
  EXPECT_EQ(clock->wYear, 2024);
  EXPECT_EQ(clock->wMonth, 5);
  EXPECT_EQ(ZebDF_GetPTUValue("A"), 2200);
  EXPECT_STREQ(ZebDF_GetPTUSymbol(700), "B");

  char herring[] = "\x8Cled\x9F w oleju";  // Śledź w oleju, CP1250
  ASSERT_EQ(ZebDF_Login("JAN", "1"), 1);
  ASSERT_EQ(ZebDF_Transaction_Begin(2), 1);
  ASSERT_EQ(ZebDF_Transaction_AddLine(herring, "2", "A", "7.99", "15.98"), 1);
  ASSERT_EQ(ZebDF_Transaction_AddLine("Mas\xB3o", "1", "B", "4.50", "4.50"), 1);  // Masło
  EXPECT_STREQ(herring, "\x8Cled\x9F w oleju");
  ASSERT_EQ(ZebDF_Transaction_End_FP("Dzi\xEAkujemy", "20.48", "10.00", "5.00", "3.00", "2.48", "1",
                                     "JAN"),
            1);
  ASSERT_EQ(ZebDF_Transaction_Begin(1), 1);
  ASSERT_EQ(ZebDF_Transaction_AddLine("Woda", "1", "A", "2.00", "2.00"), 1);
  EXPECT_EQ(ZebDF_Transaction_Cancel("1", "JAN"), 1);
  EXPECT_EQ(ZebDF_InCash("50.00"), 1);
  EXPECT_EQ(ZebDF_CashRep("1", "JAN"), 1);
  EXPECT_EQ(ZebDF_Logout("JAN", "1"), 1);
  ZebDF_Close();

  const std::string paper = ReadWholeFile(FromEnvironment("PARAGON_PRINTER_PAPER"));
  for (const char* text : {"Śledź w oleju", "Masło", "Dziękujemy", "PARAGON ANULOWANY",
                           "WPŁATA DO KASY", "RAPORT KASOWY"}) {
    EXPECT_NE(paper.find(text), std::string::npos) << text << " not in:\n" << paper;
  }
  EXPECT_EQ(paper.find("/ przelew") != std::string::npos, kNewer) << paper;
}

}  // namespace
