// The high-level sale API against the virtual printer of either generation, on the fake wire and
// on a pseudo-terminal: opening with the generation found, the VAT table, a receipt with Polish
// names and a split payment, a cancelled receipt, cash; and a printer that answers no status
// request, to which no sale is sent.
#include <cstring>
#include <string>

#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

template <class Link>
class SaleOnBothLines : public ::testing::Test {};
TYPED_TEST_SUITE(SaleOnBothLines, Links, LinkNames);

// CP1250, as a Windows point-of-sale program holds its texts.
constexpr const char* kHerring = "\x8Cled\x9F w oleju";  // Śledź w oleju
constexpr const char* kBread = "Chleb \xBFytni";         // Chleb żytni
constexpr const char* kThanks = "Dzi\xEAkujemy";         // Dziękujemy

TYPED_TEST(SaleOnBothLines, DayOfSalesOnEitherGeneration) {
  for (const Generation generation : {Generation::kNew, Generation::kOld}) {
    const bool newer = generation == Generation::kNew;
    SCOPED_TRACE(newer ? "newer printer" : "older printer");
    TypeParam link(generation);
    ASSERT_EQ(Port_Close(), 0);
    ASSERT_EQ(ZebDF_Open("COM7"), 0);
    EXPECT_EQ(ZebDF_GetPrinterType(), newer ? 2 : 1);
    EXPECT_EQ(std::string(ZebDF_GetPrinterInfo()),
              newer ? "VIRTUAL, ver. 2.01" : "VIRTUAL, ver. 1.03");
    EXPECT_EQ(ZebDF_GetPTUValue("A"), 2200);
    EXPECT_EQ(ZebDF_GetPTUValue("B"), 700);
    EXPECT_EQ(std::string(ZebDF_GetPTUSymbol(0)), "C");
    EXPECT_EQ(ZebDF_GetState(), 0x00) << "fiscal, no receipt, no fault, nothing sold";

    char herring[32];
    std::strcpy(herring, kHerring);
    EXPECT_EQ(ZebDF_Login("JAN", "1"), 1);
    ASSERT_EQ(ZebDF_Transaction_Begin(2), 1);
    EXPECT_EQ(ZebDF_GetState(), 0x08) << "a receipt is open";
    ASSERT_EQ(ZebDF_Transaction_AddLine(herring, "2", "A", "7.99", "15.98"), 1);
    ASSERT_EQ(ZebDF_Transaction_AddLine(kBread, "1", "B", "4.50", "4.50"), 1);
    EXPECT_STREQ(herring, kHerring) << "the caller's text is left as it was";
    // The older printer takes no payment forms: the whole amount is paid as one.
    ASSERT_EQ(
        ZebDF_Transaction_End_FP(kThanks, "20.48", "10.00", "5.00", "3.00", "2.48", "1", "JAN"), 1);

    ASSERT_EQ(ZebDF_Transaction_Begin(1), 1);
    ASSERT_EQ(ZebDF_Transaction_AddLine("Woda", "1", "A", "2.00", "2.00"), 1);
    EXPECT_EQ(ZebDF_Transaction_Cancel("1", "JAN"), 1);

    ASSERT_EQ(ZebDF_Transaction_Begin(1), 1);
    ASSERT_EQ(ZebDF_Transaction_AddLine("Sok", "1", "B", "3.00", "3.00"), 1);
    ASSERT_EQ(ZebDF_Transaction_End("", "3.00", "1", "JAN"), 1);

    EXPECT_EQ(ZebDF_InCash("50.00"), 1);
    EXPECT_EQ(ZebDF_DecCash("20.00"), 1);
    EXPECT_EQ(ZebDF_CashStatus(), 1);
    EXPECT_EQ(ZebDF_OpenDrawer(), 1);
    EXPECT_EQ(ZebDF_CashRep("1", "JAN"), 1);
    EXPECT_EQ(ZebDF_Logout("JAN", "1"), 1);

    link.WithDevice([&](Device& d) {
      const auto& s = d.state();
      EXPECT_EQ(s.day.receipts, 2);
      EXPECT_EQ(s.day.cancelled, 1);
      EXPECT_EQ(s.day.byLetter[0], 1598);
      EXPECT_EQ(s.day.byLetter[1], 450 + 300);
      EXPECT_EQ(s.cash, newer ? 1000 + 300 + 5000 - 2000 : 2048 + 300 + 5000 - 2000)
          << "the newer printer took 10.00 of the first receipt in cash";
      EXPECT_GE(s.drawerOpened, 1);
      const std::string roll = d.paper().text();
      for (const char* part : {"Śledź w oleju", "Chleb żytni", "Dziękujemy", "ANULOWANY",
                               "WPŁATA DO KASY", "RAPORT KASOWY", "szuflada otwarta"}) {
        EXPECT_TRUE(Has(roll, part)) << part << " not in:\n" << roll;
      }
      EXPECT_EQ(Has(roll, "/ przelew"), newer) << roll;
    });
    ZebDF_Close();
    EXPECT_EQ(Dialog::asked, 0);
  }
}

TYPED_TEST(SaleOnBothLines, PrinterAnsweringNoStatusRequestGetsNoSale) {
  TypeParam link;
  ASSERT_EQ(Port_Close(), 0);
  link.WithDevice([](Device& d) { d.faults().forcedErrors["#s"] = 4; });
  EXPECT_EQ(ZebDF_Open("COM7"), 1);
  EXPECT_EQ(ZebDF_GetPrinterType(), 0);
  EXPECT_EQ(ZebDF_Transaction_Begin(1), 1) << "the port stays open";
  EXPECT_EQ(ZebDF_Transaction_AddLine("Sok", "1", "B", "3.00", "3.00"), 0);
  EXPECT_EQ(ZebDF_Transaction_End("", "3.00", "1", "JAN"), 0);
  EXPECT_EQ(ZebDF_Transaction_End_FP("", "3.00", "3.00", "0", "0", "0", "1", "JAN"), 0);
  link.WithDevice([](Device& d) {
    EXPECT_TRUE(d.state().receipt && d.state().receipt->lines.empty()) << "no line reached it";
  });
  EXPECT_EQ(ZebDF_Transaction_Cancel("", ""), 1) << "cancelling does not depend on the type";
  ZebDF_Close();
}

}  // namespace
}  // namespace paragon::e2e
