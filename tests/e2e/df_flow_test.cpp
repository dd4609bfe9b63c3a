// A point-of-sale day through the convenience layer against the virtual printer, on the fake wire
// and on a pseudo-terminal: connect by port number, receipts with discounts and payment forms,
// cash, the printer's status decoded against its own state, the daily report; then a refusal
// read back as numbers and Polish texts.
#include <string>
#include <vector>

#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

// Each typed test runs once for each link type in Links, against a virtual printer whose state it
// can inspect through WithDevice. A test closes the port the link opened, connects again by port
// number, issues Df calls and then compares what they decoded with the printer's own state and
// paper. Df calls report success as 1 and failure as 0, while Port_Close reports success as 0.
// Amounts are whole hundredths, so 1550 is 15.50.
template <class Link>
class DfOnBothLines : public ::testing::Test {};
TYPED_TEST_SUITE(DfOnBothLines, Links, LinkNames);

std::string Roll(auto& link) {
  return link.WithDevice([](Device& d) { return d.paper().text(); });
}

// Fails the calling test unless the number has a description, and returns the text in the
// library's own encoding, up to its terminating zero.
std::string Description(int32_t number) {
  char text[142], extra[1];
  EXPECT_EQ(DfErrorDescription(number, text, extra), 1);
  return text;
}

TYPED_TEST(DfOnBothLines, DayOfSales) {
  TypeParam link;
  // The link arrives with its port open, so it must be closed before DfConnect can open it by
  // number.
  ASSERT_EQ(Port_Close(), 0);
  ASSERT_EQ(DfConnect(7), 1);
  char name[1024], version[1024];
  ASSERT_EQ(DfIdRq(name, version), 1);
  EXPECT_EQ(std::string(name) + " " + version, "VIRTUAL 2.01");
  // The rates go to the letters in order: A, B, then C.
  const uint32_t rates[] = {2300, 800, 500};
  ASSERT_EQ(DfSetPTU(3, rates), 1);
  ASSERT_EQ(DfLogin(0, "1", "JAN"), 1);

  // Line discount, a line whose discount is ignored, a receipt discount, cash and a card.
  ASSERT_EQ(DfTrsHdr(3, 1, "Stolik 5", nullptr, nullptr), 1);
  // Quantity 2 at 2.50 makes the 5.00 passed as the line's amount; the next line is 10.00 less a
  // discount of 1.00.
  ASSERT_EQ(DfTrsLnSmp(1, "CHLEB", "2", 'A', 250, 500), 1);
  ASSERT_EQ(DfTrsLnExt(2, 1, "MAS\x9CO", "1", 'B', 1000, 1000, 100), 1);  // "MASŁO" in Mazovia
  // Discount kind 0 means that the 999 must not count: 5.00 + 9.00 + 1.50 gives the 15.50 declared
  // at the end of the receipt.
  ASSERT_EQ(DfTrsLnExt(3, 0, "WODA", "1", 'A', 150, 150, 999), 1);
  // Sales 15.50, receipt discount 0.50, card 5.00, cash 20.00: change 10.00.
  ASSERT_EQ(DfTrsXEnd(1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, "001", "Dzi\x91kujemy", "", "", "", "",
                      "KARTA", "", "", 1550, 2000, 50, 500, 0, 0, 0, 0, 0),
            1);
  ASSERT_EQ(DfTrsCard(0, 0, "01", "00001", "12", "KOWALSKI", "T1", "VISA", "4111111111111111", "12",
                      "27", "A1B2C3", 500),
            1);
  // A 10 % discount on the whole receipt, paid exactly.
  ASSERT_EQ(DfTrsHdr(1, 0, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(DfTrsLnSmp(1, "SOK", "1", 'B', 300, 300), 1);
  // Here 1000 stands for 10.00 %, so 3.00 becomes 2.70, and 270 is what the totals below expect.
  ASSERT_EQ(DfTrsExitOkFull(0, 1, 0, 2, 0, "001", "Rabat 10%", "", "", 0, 300, 1000), 1);
  // A receipt cancelled.
  ASSERT_EQ(DfTrsHdr(0, 0, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(DfTrsLnSmp(1, "SOK", "1", 'B', 300, 300), 1);
  // Nothing of this receipt may show up in the turnover or the drawer checked below.
  ASSERT_EQ(DfTrsExitCancel(), 1);

  ASSERT_EQ(DfIncCsh(0, 5000), 1);
  ASSERT_EQ(DfDecCsh(0, 1000), 1);

  uint8_t bytes[9];
  int32_t decodedRates[6] = {}, intField = 0, amounts[6] = {}, lastAmount = 0;
  char closing[200];
  ASSERT_EQ(
      DfFStRqDecode(&bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6],
                    &bytes[7], &bytes[8], decodedRates, &intField, amounts, &lastAmount, closing),
      1);
  EXPECT_EQ(bytes[0], 3) << "rates up to C";
  // Three rates were set, so just the first three of the six slots are compared.
  EXPECT_EQ(std::vector<int32_t>(decodedRates, decodedRates + 3),
            (std::vector<int32_t>{2300, 800, 500}));
  // Comparing with the device's state shows which field of the answer lands in which parameter:
  // the receipt number, the turnover by letter, the cash, the serial number.
  link.WithDevice([&](Device& d) {
    const auto& s = d.state();
    EXPECT_EQ(intField, s.receiptNumber);
    EXPECT_EQ(std::vector<int32_t>(amounts, amounts + 3),
              (std::vector<int32_t>{int32_t(s.day.byLetter[0]), int32_t(s.day.byLetter[1]),
                                    int32_t(s.day.byLetter[2])}));
    EXPECT_EQ(lastAmount, s.cash) << "the drawer";
    EXPECT_EQ(std::string(closing), s.serial);
  });
  // 15.50 less the 0.50 receipt discount is 15.00, and the second receipt adds 2.70.
  EXPECT_EQ(amounts[0] + amounts[1], 1500 + 270) << "what was paid is the day's turnover";
  // The drawer keeps 10.00 of the first receipt (20.00 less the change, the card's 5.00 staying
  // out), then 2.70, plus 50.00 paid in, less 10.00 paid out: 52.70.
  EXPECT_EQ(lastAmount, 1000 + 270 + 5000 - 1000);

  ASSERT_EQ(DfStoCsh(10000), 1);
  ASSERT_EQ(DfCshSts(0), 1);
  ASSERT_EQ(DfCshRep(0, "1", "JAN"), 1);
  // The takings by form: 10.00 + 2.70 in cash and 5.00 by card, together the 17.70 passed below.
  const uint32_t formAmounts[] = {1270, 500};
  ASSERT_EQ(DfCshRepExt(2, 0, 0, "1", "JAN", "Zmiana 1", nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, 1770, 10000, formAmounts,
                        nullptr, nullptr, 5000, 1000, 0, 0, 0, nullptr, nullptr, nullptr),
            1);
  ASSERT_EQ(DfDayRepStd(), 1);
  EXPECT_EQ(DfLogout(0, "1", "JAN"), 1);

  // The names went out as Mazovia bytes, yet the roll is searched for UTF-8 text, so this checks
  // the conversion too. The amounts end in a newline to match only at the end of a line.
  const std::string roll = Roll(link);
  for (const char* part : {"Stolik 5", "MASŁO", "Rabat", "KARTA", "5.00\n", "Reszta", "10.00\n",
                           "Dziękujemy", "TRANSAKCJA KARTĄ", "Rabat 10%", "Paragony anulowane",
                           "STAN KASY", "RAPORT KASOWY", "Zmiana 1", "RAPORT FISKALNY DOBOWY"}) {
    EXPECT_TRUE(Has(roll, part)) << part << " not in:\n" << roll;
  }
  EXPECT_EQ(Dialog::asked, 0);
}

TYPED_TEST(DfOnBothLines, RefusalIsReadBackAsNumbersAndTexts) {
  TypeParam link;
  ASSERT_EQ(Port_Close(), 0);
  ASSERT_EQ(DfConnect(7), 1);
  ASSERT_EQ(DfTrsHdr(1, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DfTrsLnSmp(1, "SOK", "1", 'E', 300, 300), 0) << "E is not defined at power-on";
  // The same refusal is read in two ways: GetDeviceError combines the command with the code,
  // DfErNRq gives the bare 18.
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("$l", 18));
  EXPECT_EQ(DfErNRq(), 18);
  // The descriptions are CP1250, not Mazovia. The literal is split because a hex escape takes in
  // every hex digit after it: without the break, "\xea" would swallow the "d" of "dne".
  EXPECT_EQ(Description(18),
            "B\xb3\xea"
            "dne oznaczenie stawki PTU, tak\xbf"
            "e pr\xf3"
            "ba sprzeda\xbfy w stawce nieaktywnej");

  // Now the error-mode command is itself refused, and the call must report that through its
  // parameters.
  link.WithDevice([](Device& d) { d.faults().forcedErrors["#e"] = 7; });
  uint8_t mode = 3;
  char command1 = 0, command2 = 0;
  EXPECT_EQ(DfSErMExt(&mode, &command1, &command2), 0);
  // The mode goes in as 3 and comes back as the error code, so it has to be set again before the
  // next call.
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(std::string({command1, command2}), "#e");
  EXPECT_EQ(Description(mode),
            "Data wcze\x9cniejsza od daty ostatniego zapisu w pami\xea"
            "ci fiskalnej");

  link.WithDevice([](Device& d) { d.faults().forcedErrors.clear(); });
  mode = 3;
  EXPECT_EQ(DfSErMExt(&mode, &command1, &command2), 1);
  // On success the code and both command characters come back as zero.
  EXPECT_EQ(std::vector<int>({mode, command1, command2}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(DfTrsExitCancel(), 1);
  EXPECT_EQ(DfDisconnect(), 1);
}

}  // namespace
}  // namespace paragon::e2e
