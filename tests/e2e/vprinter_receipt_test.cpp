// Whole receipts, refusals and a silent printer, each on the fake wire (virtual time) and on a
// pseudo-terminal with the POSIX backend (real time); then the dialog's answers on the fake wire.
#include <string>
#include <vector>

#include "protocol/request_frame.h"
#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

// The escape \x91 ends at 'k' because 'k' is not a hexadecimal digit. A letter from a to f right
// after such an escape would be read as part of it, and the literal would have to be split.
const char kThanks[] = "Dzi\x91kujemy";  // "Dziękujemy" in Mazovia

// A line of one article; the price and gross value go through the library's converter.
struct Article {
  SaleLineArgs args;
  // In hundredths: 250 goes out as 2.50. The args hold the addresses of these two fields, so an
  // Article must outlive the call that gets its args.
  uint32_t price, gross;
  Article(uint8_t no, const char* name, const char* quantity, char letter, uint32_t p, uint32_t g)
      : price(p), gross(g) {
    // Price and gross are given as a converter with the address of its value, while the quantity
    // is ready text with no converter. The last amount has neither.
    args = {no,
            0,
            name,
            Text(quantity),
            letter,
            {&AmountToText, &price},
            {&AmountToText, &gross},
            Text(nullptr)};
  }
  // A copy's args would still point at the price and gross of the original.
  Article(const Article&) = delete;
};

// The lambda returns the text by value, so the roll can be searched after WithDevice has ended and
// the pseudo-terminal's server thread may print again.
std::string Roll(auto& link) {
  return link.WithDevice([](Device& d) { return d.paper().text(); });
}

template <class Link>
class OnBothLines : public ::testing::Test {};
TYPED_TEST_SUITE(OnBothLines, Links, LinkNames);

TYPED_TEST(OnBothLines, WholeReceiptIsPrintedAndBooked) {
  TypeParam link;
  ASSERT_EQ(link.opened(), 0);
  LoginArgs login{0, "JAN", "1"};
  ASSERT_EQ(LBLOGIN(&login), 0);
  // Announces two lines, the number sold below; a line beyond the announced count is refused.
  ASSERT_EQ(LBTRSHDR(2), 0);
  CashRegisterStatus enq{};
  ASSERT_EQ(GetStatus_CashRegister(&enq), 0);
  EXPECT_EQ((std::vector<int32_t>{enq.Bit3, enq.Bit2, enq.Bit1}), (std::vector<int32_t>{1, 1, 1}))
      << "receipt open, last command accepted, operator logged in";

  const Article bread(1, "CHLEB", "2", 'A', 250, 500);
  const Article butter(2, "MAS\x9CO", "1", 'B', 499, 499);  // "MASŁO" in Mazovia
  ASSERT_EQ(LBTRSLN(&bread.args), 0);
  ASSERT_EQ(LBTRSLN(&butter.args), 0);

  static const char* const lines[] = {kThanks};
  XEnd1Args end{};
  end.lineCount = 1;
  end.flag11 = 1;  // cash handed over: 20.00
  end.code = "001";
  end.lines = lines;
  // 5.00 + 4.99 = 9.99, and 20.00 handed over leaves 10.01 of change, which the roll must show.
  end.amount21 = Text("9.99");
  end.amount22 = Text("9.99");
  end.discount = Text("0");
  end.amount24 = Text("20.00");
  end.amount26 = Text("0");
  ASSERT_EQ(LBTRXEND1(&end), 0);

  StatusRecord status{};
  ASSERT_EQ(LBFSTRQ(&status), 0);
  EXPECT_EQ(status.status[1], 0) << "no receipt open";
  EXPECT_EQ(int32_t{status.value}, 1) << "receipts printed";
  EXPECT_STREQ(status.amounts[0], "5.00");
  EXPECT_STREQ(status.amounts[1], "4.99");
  // The drawer grows by the receipt's total, not by the 20.00 handed over.
  EXPECT_STREQ(status.amounts[7], "9.99") << "drawer";

  const std::string roll = Roll(link);
  // The names were sent in Mazovia but are looked for in UTF-8, so this also checks the decoding.
  // A trailing \n pins the text to the end of its printed line.
  for (const char* text : {"PARAGON FISKALNY", "CHLEB\n", "2 x 2.50", "MASŁO\n", "SUMA PLN",
                           "9.99\n", "Reszta", "10.01\n", "Dziękujemy\n", "kasjer 001  JAN"}) {
    EXPECT_TRUE(Has(roll, text)) << text << " not in:\n" << roll;
  }
  EXPECT_EQ(Dialog::asked, 0);
}

TYPED_TEST(OnBothLines, RefusedLineCarriesThePrinterErrorAndTheReceiptGoesOn) {
  TypeParam link;
  ASSERT_EQ(link.opened(), 0);
  ASSERT_EQ(LBTRSHDR(1), 0);
  const Article inactive(1, "SOK", "1", 'E', 300, 300);  // E is not defined at power-on
  EXPECT_EQ(LBTRSLN(&inactive.args), -25);
  // '$' is 0x24, 'l' is 0x6C and 18 is 0x12, so the expected value is 0x246C0012.
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("$l", 18));
  EXPECT_EQ(link.WithDevice([](Device& d) { return d.state().receipt->lines.size(); }), 0u);
  CashRegisterStatus enq{};
  ASSERT_EQ(GetStatus_CashRegister(&enq), 0);
  EXPECT_EQ(enq.Bit2, 0) << "the last command was not accepted";

  const Article juice(1, "SOK", "1", 'B', 300, 300);
  EXPECT_EQ(LBTRSLN(&juice.args), 0);
  // An accepted line clears the error left by the refused one.
  EXPECT_EQ(GetDeviceError(), 0);
  const Article beyond(2, "WODA", "1", 'B', 150, 150);
  EXPECT_EQ(LBTRSLN(&beyond.args), -25) << "one line was announced";
  EXPECT_EQ(GetDeviceError(), DeviceErrorOf("$l", 23));
  const ExitShortArgs exact{1, 0, "001", Text("0"), Text("3.00")};
  EXPECT_EQ(LBTREXIT_A(&exact), 0);
  // Index 1 is letter B, in hundredths: only the juice's 3.00 is booked, not the refused 1.50.
  EXPECT_EQ(link.WithDevice([](Device& d) { return d.state().day.byLetter[1]; }), 300);
}

// In error mode 0 the printer confirms even what it refuses; only the ENQ status shows it.
TYPED_TEST(OnBothLines, RefusalInErrorModeZeroIsCaughtByTheStatusQuery) {
  TypeParam link;
  ASSERT_EQ(link.opened(), 0);
  ASSERT_EQ(LBSERM(0), 0);
  const Article outside(1, "SOK", "1", 'B', 300, 300);
  // No header was sent, so there is no receipt to sell on. The result is -27 here, not the -25 of
  // a refusal the printer reports itself.
  EXPECT_EQ(LBTRSLN(&outside.args), -27);
  // The printer sent no error, so its number has to be asked for with LBERNRQ.
  EXPECT_EQ(GetDeviceError(), 0);
  char number = 0;
  ASSERT_EQ(LBERNRQ(&number), 0);
  EXPECT_EQ(number, 21) << "no receipt open";
}

TYPED_TEST(OnBothLines, SilentPrinterGetsTheFrameAgainWhenTheDialogSaysNo) {
  TypeParam link;
  ASSERT_EQ(link.opened(), 0);
  ASSERT_EQ(LBTRSHDR(0), 0);
  // Set after the header has been accepted, so that the one unheard frame is the sale line.
  link.WithDevice([](Device& d) { d.faults().silentFrames = 1; });
  Dialog::answers = {7};
  const Article bread(1, "CHLEB", "1", 'A', 250, 250);
  EXPECT_EQ(LBTRSLN(&bread.args), 0);
  EXPECT_EQ(Dialog::asked, 1);
  // Both counts are read in one WithDevice call, so they belong to the same moment.
  const auto counts = link.WithDevice([](Device& d) {
    return std::vector<size_t>{size_t(d.counters().unheard), d.state().receipt->lines.size()};
  });
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1})) << "unheard once, then carried out once";
}

// The dialog's three answers while the printer stays silent or answers late.
TEST(DialogOnFakeWire, EachAnswerDoesWhatItSays) {
  struct Case {
    const char* what;
    int silentFrames;
    uint32_t delayMs;
    std::deque<int> answers;
    int result;
    int frames;      // times the frame was written
    size_t lines;    // lines the printer took
    uint64_t minMs;  // virtual time the call took at least
  } cases[] = {
      {"No resends", 1, 0, {7}, 0, 2, 1, 7000},
      {"No twice", 2, 0, {7, 7}, 0, 3, 1, 14000},
      {"Yes waits on", 0, 9000, {6}, 0, 1, 1, 9000},
      {"Cancel gives up", 1, 0, {2}, -20, 1, 0, 7000},
      {"any other answer gives up", 1, 0, {0}, -20, 1, 0, 7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new link for each case starts with its own device, receipt and clock.
    WireLink link;
    ASSERT_EQ(link.opened(), 0);
    ASSERT_EQ(LBTRSHDR(0), 0);
    link.device().faults().silentFrames = c.silentFrames;
    link.device().faults().delayedAnswers = c.delayMs ? 1 : 0;
    link.device().faults().delayMs = c.delayMs;
    Dialog::answers = c.answers;
    // Drops what opening the port and the header wrote, leaving only the sale line's frames to
    // count.
    link.wire().ClearWritten();
    const uint64_t start = link.wire().Now();
    const Article bread(1, "CHLEB", "1", 'A', 250, 250);

    EXPECT_EQ(LBTRSLN(&bread.args), c.result);
    // Every scripted answer was used and no further question came.
    EXPECT_EQ(Dialog::asked, int(c.answers.size()));
    EXPECT_GE(link.wire().Now() - start, c.minMs);
    std::vector<std::string> frames;
    for (const std::string& w : link.wire().writes) {
      // Frames begin with ESC; other writes are not counted.
      if (w[0] == '\x1b') frames.push_back(w);
    }
    ASSERT_EQ(frames.size(), size_t(c.frames));
    for (const std::string& f : frames) EXPECT_EQ(f, frames[0]) << "resent unchanged";
    EXPECT_EQ(link.device().state().receipt->lines.size(), c.lines);
  }
}

}  // namespace
}  // namespace paragon::e2e
