// Configuration commands on the scripted printer: their frames, time limits and refusals.
#include <cstring>
#include <string>

#include "command_cases.h"

namespace paragon::testing {
namespace {

// Holds valid sample records for the tests to copy. A test changes only what it is about in its
// copy, so a different frame or result comes from that change. Copies of ptu are shallow: they all
// point at this one rates array, so a test that needs another rate brings its own array.
class ConfigCommandsTest : public CommandCasesTest {
 protected:
  ClockArgs clock{24, 5, 17, 13, 45, 0, "AB", "Jan Kowalski"};
  AmountArg rates[3] = {{nullptr, "23.00"}, {nullptr, "8"}, {nullptr, "100.00"}};
  PtuArgs ptu{3, 0, 0, 0, 0, rates, nullptr, nullptr};
  // The frames of LBLOGIN and LBLOGOUT begin with 0 although leading starts as 7, so the caller's
  // value does not reach the printer.
  LoginArgs login{7, "Jan Kowalski", "JK"};
};

// Pins the exact bytes of each command, including optional parts that vanish from the frame when
// they are not given.
TEST_F(ConfigCommandsTest, EachCommandSendsItsFrame) {
  ClockArgs noIds = clock;
  // Both ids are dropped together, because a record with just one of them is refused with -60.
  noIds.shortId = noIds.longId = nullptr;
  // Without a date its bytes are not even looked at.
  PtuArgs ignoredDate = ptu;
  // With hasDate set, year 100 is refused with 0xE0000001, so a frame going out here proves that
  // the flag is tested before the date.
  ignoredDate.year = 100;
  ignoredDate.month = 13;
  PtuArgs dated = ptu;
  // Only the first two of the three shared rates may go out, so 100.00 must be missing from the
  // frame.
  dated.rateCount = 2;
  dated.hasDate = 1;
  dated.year = 24;
  dated.month = 12;
  dated.day = 31;
  dated.shortId = "AB";
  dated.longId = "CD";
  // The longest header text that is accepted; one byte more is refused.
  const std::string header(210, 'H');

  // A row holds a label, the call, its frame and, where given, the p_ form of the same call. The
  // LBFEED frame is spelled out to pin the checksum: FF xor 33 xor 23 xor 6C, the last three being
  // the bytes of 3#l, gives 83. LBDSP frames carry none. Numbers are cut to their low byte, so
  // 0x102 goes out as 2 and 261 as 5. The header literal is split after \xff because the A and B
  // that follow would be read as further hex digits.
  ExpectSent({
      {"LBSETCK", [&] { return LBSETCK(&clock); }, Request("24;5;17;13;45;0$cAB\rJan Kowalski\r"),
       [&] { return p_LBSETCK(&clock); }},
      {"LBSETCK without ids", [&] { return LBSETCK(&noIds); }, Request("24;5;17;13;45;0$c")},
      {"LBSETPTU", [&] { return LBSETPTU(&ptu); }, Request("3$p23.00/8/100.00/"),
       [&] { return p_LBSETPTU(&ptu); }},
      {"LBSETPTU without date", [&] { return LBSETPTU(&ignoredDate); },
       Request("3$p23.00/8/100.00/")},
      {"LBSETPTU with date", [&] { return LBSETPTU(&dated); },
       Request("2;24;12;31$p23.00/8/AB\rCD\r")},
      {"LBSETHDR", [&] { return LBSETHDR("FIRMA\nul. Polna 1", "AB", "CD"); },
       Request("0$fFIRMA\nul. Polna 1\xff"
               "AB\rCD\r"),
       [&] { return p_LBSETHDR("FIRMA\nul. Polna 1", "AB", "CD"); }},
      {"LBSETHDR longest", [&] { return LBSETHDR(header.c_str(), nullptr, nullptr); },
       Request("0$f" + header + "\xff")},
      {"LBDSP clear", [&] { return LBDSP(2, ""); }, Request("2$d\r", false),
       [&] { return p_LBDSP(2, ""); }},
      {"LBDSP drawer", [&] { return LBDSP(1, "Szuflada otwarta"); },
       Request("1$dSzuflada otwarta\r", false)},
      {"LBDSP low byte", [&] { return LBDSP(0x102, "x"); }, Request("2$dx\r", false)},
      {"LBFEED", [&] { return LBFEED(3); }, "\x1bP3#l83\x1b\\", [&] { return p_LBFEED(3); }},
      {"LBFEED low byte", [&] { return LBFEED(261); }, Request("5#l")},
      {"LBFEED none", [&] { return LBFEED(0); }, Request("0#l")},
      {"LBSERM", [&] { return LBSERM(3); }, Request("3#e"), [&] { return p_LBSERM(3); }},
      {"LBLOGIN", [&] { return LBLOGIN(&login); }, Request("0#pJan Kowalski\rJK\r"),
       [&] { return p_LBLOGIN(&login); }},
      {"LBLOGOUT", [&] { return LBLOGOUT(&login); }, Request("0#qJan Kowalski\rJK\r"),
       [&] { return p_LBLOGOUT(&login); }},
      {"LBSNDMD", [&] { return LBSNDMD(1); }, Request("1#a"), [&] { return p_LBSNDMD(1); }},
      {"LBCASREP", [] { return LBCASREP(); }, Request("#j"), [] { return p_LBCASREP(); }},
  });
}

TEST_F(ConfigCommandsTest, CashierReportWaitsAHundredSecondsTheOthersSeven) {
  // Limits are in milliseconds. The code given with each call is the one that its confirmation
  // frame has to name.
  ExpectLimit([] { return LBCASREP(); }, "#j", 100000);
  ExpectLimit([&] { return LBSETCK(&clock); }, "$c", 7000);
  ExpectLimit([&] { return LBSETPTU(&ptu); }, "$p", 7000);
  ExpectLimit([] { return LBSETHDR("H", nullptr, nullptr); }, "$f", 7000);
  ExpectLimit([] { return LBDSP(2, ""); }, "$d", 7000);
  ExpectLimit([] { return LBFEED(1); }, "#l", 7000);
  ExpectLimit([] { return LBSERM(3); }, "#e", 7000);
  ExpectLimit([&] { return LBLOGIN(&login); }, "#p", 7000);
  ExpectLimit([&] { return LBLOGOUT(&login); }, "#q", 7000);
  ExpectLimit([] { return LBSNDMD(0); }, "#a", 7000);
}

// Most codes join a kind of fault with the position of the bad parameter, counted from 0: month is
// the second number of the clock, hence PARAM_ERR_RANGE | 1. A lone id gives -60, and a bad date
// in LBSETPTU has its own codes, ending in 1 for year, 2 for month and 3 for day.
TEST_F(ConfigCommandsTest, RefusalsSendNothing) {
  // Wraps one change into a call that copies the fixture's clock, alters the copy and sends it.
  // The change is captured by value because the lambda passed in is a temporary that is gone when
  // the row runs.
  auto clockWith = [this](auto change) {
    return [this, change] {
      ClockArgs a = clock;
      change(a);
      return LBSETCK(&a);
    };
  };
  auto ptuWith = [this](auto change) {
    return [this, change] {
      PtuArgs a = ptu;
      change(a);
      return LBSETPTU(&a);
    };
  };
  // Builds a change for ptuWith that switches the date on. It captures by value, since y, m and d
  // no longer exist when the change is applied.
  auto date = [](uint8_t y, uint8_t m, uint8_t d) {
    return [=](PtuArgs& a) {
      a.hasDate = 1;
      a.year = y;
      a.month = m;
      a.day = d;
    };
  };
  // The rates 23.00 and `second`.
  AmountArg pair[2];
  // Lives outside twoRates because that lambda returns a reference to it, and its rates pointer
  // leads to pair. Both must outlast the rows below, and each twoRates call overwrites the result
  // of the one before.
  PtuArgs withPair;
  auto twoRates = [&](AmountArg second) -> PtuArgs& {
    // The first rate is valid, so the code must point at the second: position 0 is the rate count,
    // 1 the first rate and 2 the second.
    pair[0] = rates[0];
    pair[1] = second;
    withPair = ptu;
    withPair.rateCount = 2;
    withPair.rates = pair;
    return withPair;
  };
  const std::string header(211, 'H');
  ExpectRefused({
      {"LBSETCK short id alone", clockWith([](ClockArgs& a) { a.longId = nullptr; }), -60},
      {"LBSETCK long id alone", clockWith([](ClockArgs& a) { a.shortId = nullptr; }), -60},
      {"LBSETCK month 13", clockWith([](ClockArgs& a) { a.month = 13; }), PARAM_ERR_RANGE | 1},
      {"LBSETCK day 0", clockWith([](ClockArgs& a) { a.day = 0; }), PARAM_ERR_RANGE | 2},
      {"LBSETCK year 100", clockWith([](ClockArgs& a) { a.year = 100; }), PARAM_ERR_RANGE | 0},
      {"LBSETCK second 60", clockWith([](ClockArgs& a) { a.second = 60; }), PARAM_ERR_RANGE | 5},
      {"LBSETCK short id of 9", clockWith([](ClockArgs& a) { a.shortId = "123456789"; }),
       PARAM_ERR_LENGTH | 6},
      {"LBSETCK null record", [] { return LBSETCK(nullptr); }, PARAM_ERR_ACCESS},

      {"LBSETPTU no rates", ptuWith([](PtuArgs& a) { a.rateCount = 0; }), PARAM_ERR_RANGE | 0},
      {"LBSETPTU 8 rates", ptuWith([](PtuArgs& a) { a.rateCount = 8; }), PARAM_ERR_RANGE | 0},
      {"LBSETPTU rate 1000.0",
       [&] {
         // Six characters, as many as in the accepted 100.00, but four digits before the point:
         // the length fault concerns the digits, not the whole text.
         return LBSETPTU(&twoRates(AmountArg{nullptr, "1000.0"}));
       },
       PARAM_ERR_LENGTH | 2},
      {"LBSETPTU rate 22,00",
       [&] {
         return LBSETPTU(&twoRates(AmountArg{nullptr, "22,00"}));
       },
       PARAM_ERR_FORMAT | 2},
      {"LBSETPTU one id", ptuWith([](PtuArgs& a) { a.shortId = "AB"; }), -60},
      {"LBSETPTU one id before the date", ptuWith([&](PtuArgs& a) {
         // The date is bad as well, so -60 shows that the ids are checked before it.
         date(100, 13, 0)(a);
         a.longId = "CD";
       }),
       -60},
      {"LBSETPTU year 100", ptuWith(date(100, 1, 1)), int32_t(0xE0000001)},
      {"LBSETPTU year before month", ptuWith(date(100, 13, 1)), int32_t(0xE0000001)},
      {"LBSETPTU month 0", ptuWith(date(24, 0, 1)), int32_t(0xE0000002)},
      {"LBSETPTU month 13", ptuWith(date(24, 13, 1)), int32_t(0xE0000002)},
      {"LBSETPTU month before day", ptuWith(date(24, 13, 0)), int32_t(0xE0000002)},
      {"LBSETPTU day 0", ptuWith(date(24, 1, 0)), int32_t(0xE0000003)},
      {"LBSETPTU day 32", ptuWith(date(24, 1, 32)), int32_t(0xE0000003)},
      {"LBSETPTU date before the rate count", ptuWith([&](PtuArgs& a) {
         // Both the month and the rate count are wrong; the month's code wins because the date is
         // checked before the parameter table.
         date(24, 13, 1)(a);
         a.rateCount = 0;
       }),
       int32_t(0xE0000002)},

      {"LBSETHDR 211 bytes", [&] { return LBSETHDR(header.c_str(), nullptr, nullptr); },
       PARAM_ERR_LENGTH | 1},
      {"LBSETHDR one id", [] { return LBSETHDR("H", nullptr, "CD"); }, -60},
      {"LBFEED 21", [] { return LBFEED(21); }, PARAM_ERR_RANGE | 0},
      {"LBSERM 4", [] { return LBSERM(4); }, PARAM_ERR_RANGE | 0},
      {"LBSNDMD 2", [] { return LBSNDMD(2); }, PARAM_ERR_RANGE | 0},
      {"LBLOGIN long id of 33",
       [] {
         LoginArgs a{0, "123456789012345678901234567890123", "JK"};
         return LBLOGIN(&a);
       },
       PARAM_ERR_LENGTH | 1},
      {"LBLOGOUT null record", [] { return LBLOGOUT(nullptr); }, PARAM_ERR_ACCESS},
  });
}

TEST_F(ConfigCommandsTest, LoginZeroesOnlyTheFirstByteOfTheRecordEvenWhenRefused) {
  const char* longId = "123456789012345678901234567890123";  // one byte too many
  // A nonzero leading byte makes its clearing visible.
  LoginArgs args{0x5A, longId, "JK"};
  LoginArgs expected = args;
  expected.leading = 0;
  EXPECT_EQ(LBLOGIN(&args), PARAM_ERR_LENGTH | 1);
  // Compares the whole record, pointers included, so a write beyond the first byte would show too.
  EXPECT_EQ(std::memcmp(&args, &expected, sizeof args), 0);

  args.leading = 0x5A;
  // LBLOGOUT clears the byte as well, this time on a confirmed command. The answer has to be
  // queued before the call, since it is tied to the next write.
  AcceptNext("#q");
  args.longId = "Jan";
  EXPECT_EQ(LBLOGOUT(&args), 0);
  EXPECT_EQ(args.leading, 0);
}

}  // namespace
}  // namespace paragon::testing
