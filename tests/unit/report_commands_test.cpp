// Report and cash commands on the scripted printer: their frames, time limits and refusals, and
// the goods-database report with its reply byte.
#include <string>
#include <vector>

#include "command_cases.h"
#include "commands/report.h"

namespace paragon::testing {
namespace {

// Checks the report and cash commands down to the bytes written: valid records against frames and
// time limits, broken ones against refusal codes with nothing sent. The fixture keeps ready
// records that tests copy before changing. The goods-database report has its own fixture, since
// its modes 0, 1 and 4 take a data reply as confirmation while modes 2 and 3 are confirmed through
// ENQ. Its tests script the answer before the call and watch the reply byte, the pointers in the
// record and a reply description left from before.
class ReportCommandsTest : public CommandCasesTest {
 protected:
  // The first field switches the date on and is not sent itself. Both forms begin with 0: "0#r"
  // without a date, "0;8;5;23#r" with one.
  DayRepArgs day{0, 0, 0, 0, nullptr, nullptr};
  FskRepDateArgs byDates{24, 1, 1, 24, 1, 31, 3, "AB", "Jan Kowalski"};
  FskRepNumArgs byRecords{16, 1, 100, nullptr, nullptr};
  CashRepArgs cashRep{0, "AB", "CD", "EF"};
  CashMoveArgs cash{0, {nullptr, "12.50"}, nullptr, nullptr};

  // "#m" with every group in use. Each array holds one entry more than its count, which must
  // not be sent: a count attached to the wrong array shows in the frame.
  const uint8_t formTypes[3] = {1, 5, 3};
  const char* formNames[3] = {"GOTOWKA", "KARTA", "X"};
  const char* groupANames[4] = {"A1", "A2", "A3", "X"};
  const char* groupBNames[2] = {"B1", "X"};
  const AmountArg formAmounts[3] = {{nullptr, "6.00"}, {nullptr, "7.00"}, {nullptr, "99"}};
  const AmountArg groupAAmounts[4] = {
      {nullptr, "9.00"}, {nullptr, "9.50"}, {nullptr, "10.00"}, {nullptr, "99"}};
  const AmountArg groupBAmounts[2] = {{nullptr, "12.00"}, {nullptr, "99"}};
  // The counts are 3 for group A, 1 for group B and 2 for the payment forms. They all differ, so
  // two counts exchanged would change the frame. The form types in use follow in the head, giving
  // "3;1;2;1;1;5".
  CashRep2Args cashRep2{3,
                        1,
                        2,
                        1,
                        formTypes,
                        "T1",
                        "T2",
                        "T3",
                        "T4",
                        "T5",
                        formNames,
                        groupANames,
                        groupBNames,
                        {nullptr, "1.00"},
                        {nullptr, "2.00"},
                        {nullptr, "3.00"},
                        {nullptr, "4.00"},
                        {nullptr, "5.00"},
                        formAmounts,
                        {nullptr, "8.00"},
                        groupAAmounts,
                        {nullptr, "11.00"},
                        groupBAmounts,
                        {nullptr, "13.00"},
                        24,
                        25,
                        -26};
};

TEST_F(ReportCommandsTest, EachCommandSendsItsFrame) {
  DayRepArgs dated{1, 8, 5, 23, nullptr, nullptr};
  // Only the ranges are checked: the printer judges 31 April.
  DayRepArgs april31{1, 8, 4, 31, "AB", "CD"};
  // Without a date its bytes are not even looked at.
  DayRepArgs ignoredDate{0, 100, 13, 0, nullptr, nullptr};
  // A negative record number is not refused but sent as it stands, "-1/".
  FskRepNumArgs negative{17, -1, 5, "AB", "CD"};
  // The first id may be missing while the other two are sent; it is left out together with its CR.
  CashRepArgs secondIdOnly{7, nullptr, "CD", "EF"};
  // The record keeps the address of this number, so it has to outlive the call. AmountToText turns
  // 500 into "5.00".
  const uint32_t hundredths = 500;
  CashMoveArgs converted{3, {&AmountToText, &hundredths}, "AB", "CD"};
  // Null texts and null amounts vanish from the frame along with their terminators, but the three
  // closing integers are still sent as 0.
  CashRep2Args empty{};

  // In the first row the two "0;" pairs cancel out in the checksum, which leaves FF ^ 30 ^ 23 ^ 72
  // = 9E.
  ExpectSent({
      {"LBDAYREP", [&] { return LBDAYREP(&day); }, "\x1bP0#r0;0;9E\x1b\\",
       [&] { return p_LBDAYREP(&day); }},
      {"LBDAYREP dated", [&] { return LBDAYREP(&dated); }, "\x1bP0;8;5;23#r0;0;A9\x1b\\"},
      {"LBDAYREP 31 April with ids", [&] { return LBDAYREP(&april31); },
       Request("0;8;4;31#rAB\rCD\r0;0;")},
      {"LBDAYREP date ignored", [&] { return LBDAYREP(&ignoredDate); }, Request("0#r0;0;")},
      {"LBFSKREP_D", [&] { return LBFSKREP_D(&byDates); },
       Request("24;1;1;24;1;31;3#oAB\rJan Kowalski\r"), [&] { return p_LBFSKREP_D(&byDates); }},
      {"LBFSKREP_R", [&] { return LBFSKREP_R(&byRecords); }, Request("16#o1/100/"),
       [&] { return p_LBFSKREP_R(&byRecords); }},
      {"LBFSKREP_R from -1", [&] { return LBFSKREP_R(&negative); }, Request("17#o-1/5/AB\rCD\r")},
      {"LBCSHREP", [&] { return LBCSHREP(&cashRep); }, Request("0#kAB\rCD\rEF\r"),
       [&] { return p_LBCSHREP(&cashRep); }},
      {"LBCSHREP without the first id", [&] { return LBCSHREP(&secondIdOnly); },
       Request("7#kCD\rEF\r")},
      {"LBCSHREP2", [&] { return LBCSHREP2(&cashRep2); },
       Request("3;1;2;1;1;5#mT1\rT2\rT3\rT4\rT5\rGOTOWKA\rKARTA\rA1\rA2\rA3\rB1\r"
               "1.00/2.00/3.00/4.00/5.00/6.00/7.00/8.00/9.00/9.50/10.00/11.00/12.00/13.00/"
               "24\r25\r-26\r"),
       [&] { return p_LBCSHREP2(&cashRep2); }},
      // Right after the full one: nothing of it may linger in the working record.
      {"LBCSHREP2 all counts 0", [&] { return LBCSHREP2(&empty); }, Request("0;0;0;0#m0\r0\r0\r")},
      {"LBCSHSTS", [] { return LBCSHSTS(nullptr, nullptr); }, Request("0#t"),
       [] { return p_LBCSHSTS(nullptr, nullptr); }},
      {"LBCSHSTS with ids", [] { return LBCSHSTS("AB", "CD"); }, Request("0#tAB\rCD\r")},
      {"LBINCCSH", [&] { return LBINCCSH(&cash); }, Request("0#i12.50/"),
       [&] { return p_LBINCCSH(&cash); }},
      {"LBDECCSH", [&] { return LBDECCSH(&cash); }, Request("0#d12.50/"),
       [&] { return p_LBDECCSH(&cash); }},
      {"LBDECCSH converted, with ids", [&] { return LBDECCSH(&converted); },
       Request("3#d5.00/AB\rCD\r")},
  });
}

TEST_F(ReportCommandsTest, ReportsWaitAHundredSecondsCashCommandsSeven) {
  ExpectLimit([&] { return LBDAYREP(&day); }, "#r", 100000);
  ExpectLimit([&] { return LBFSKREP_D(&byDates); }, "#o", 100000);
  ExpectLimit([&] { return LBFSKREP_R(&byRecords); }, "#o", 100000);
  ExpectLimit([&] { return LBCSHREP(&cashRep); }, "#k", 100000);
  ExpectLimit([&] { return LBCSHREP2(&cashRep2); }, "#m", 100000);
  ExpectLimit([] { return LBCSHSTS(nullptr, nullptr); }, "#t", 7000);
  ExpectLimit([&] { return LBINCCSH(&cash); }, "#i", 7000);
  ExpectLimit([&] { return LBDECCSH(&cash); }, "#d", 7000);
  ExpectLimit(
      [] {
        // Mode 2 hands back no reply byte, so a null pointer will do for it. Being confirmed
        // through ENQ, it can be timed like the other commands.
        DbRepArgs end{2, nullptr, nullptr, nullptr, nullptr};
        return commands::DbRep(Lib().link, &end, nullptr);
      },
      "#b", 7000);
}

TEST_F(ReportCommandsTest, RefusalsSendNothing) {
  // The change is applied to a copy, so the fixture's record stays valid for the next case and
  // each refusal comes from its own change.
  auto dayWith = [this](auto change) {
    return [this, change] {
      DayRepArgs a = day;
      change(a);
      return LBDAYREP(&a);
    };
  };
  // Builds a change for dayWith. It has to set withDate, because without it the date bytes are
  // ignored and month 13 would not be refused. The numbers are captured by value since date() has
  // returned before the change runs.
  auto date = [](uint8_t y, uint8_t m, uint8_t d) {
    return [=](DayRepArgs& a) {
      a.withDate = 1;
      a.year = y;
      a.month = m;
      a.day = d;
    };
  };
  auto byDatesWith = [this](auto change) {
    return [this, change] {
      FskRepDateArgs a = byDates;
      change(a);
      return LBFSKREP_D(&a);
    };
  };
  // The copy is shallow and its arrays still belong to the fixture. A change therefore points a
  // field at another array instead of writing through it.
  auto cashRep2With = [this](auto change) {
    return [this, change] {
      CashRep2Args a = cashRep2;
      change(a);
      return LBCSHREP2(&a);
    };
  };
  // The flag picks the command, as both take the same record and share the same rules.
  auto cashWith = [this](auto change, bool in) {
    return [this, change, in] {
      CashMoveArgs a = cash;
      change(a);
      return in ? LBINCCSH(&a) : LBDECCSH(&a);
    };
  };
  // The wrong type comes second. The form count is 2, so the check has to go on past the valid 1
  // to find it.
  const uint8_t badForm[2] = {1, 0};
  // Here too the second entry is at fault, with 25 characters behind a valid name.
  const char* longName[2] = {"A1", "1234567890123456789012345"};
  // The LBDAYREP rows fix the order of its checks: the id pair first, then year, month and day
  // with codes ending in 1, 2 and 3. Year 100, month 13 and day 0 together report the year; month
  // 13 with day 0 reports the month.
  ExpectRefused({
      {"LBDAYREP short id alone", dayWith([](DayRepArgs& a) { a.shortId = "AB"; }), -60},
      {"LBDAYREP long id alone", dayWith([](DayRepArgs& a) { a.longId = "CD"; }), -60},
      {"LBDAYREP one id before the date", dayWith([&](DayRepArgs& a) {
         // Every part of the date is wrong here, yet the lone id decides the result.
         date(100, 13, 0)(a);
         a.longId = "CD";
       }),
       -60},
      {"LBDAYREP year 100, month 13, day 0", dayWith(date(100, 13, 0)), int32_t(0xE0000001)},
      {"LBDAYREP month 0", dayWith(date(8, 0, 1)), int32_t(0xE0000002)},
      {"LBDAYREP month 13, day 0", dayWith(date(8, 13, 0)), int32_t(0xE0000002)},
      {"LBDAYREP day 0", dayWith(date(8, 1, 0)), int32_t(0xE0000003)},
      {"LBDAYREP day 32", dayWith(date(8, 1, 32)), int32_t(0xE0000003)},
      {"LBDAYREP null record", [] { return LBDAYREP(nullptr); }, PARAM_ERR_ACCESS},

      {"LBFSKREP_D variant 8", byDatesWith([](FskRepDateArgs& a) { a.variant = 8; }),
       PARAM_ERR_RANGE | 6},
      {"LBFSKREP_D from month 0", byDatesWith([](FskRepDateArgs& a) { a.fromMonth = 0; }),
       PARAM_ERR_RANGE | 1},
      {"LBFSKREP_D to day 32", byDatesWith([](FskRepDateArgs& a) { a.toDay = 32; }),
       PARAM_ERR_RANGE | 5},
      {"LBFSKREP_D one id", byDatesWith([](FskRepDateArgs& a) { a.shortId = nullptr; }), -60},
      {"LBFSKREP_R variant 15",
       [] {
         FskRepNumArgs a{15, 1, 2, nullptr, nullptr};
         return LBFSKREP_R(&a);
       },
       PARAM_ERR_RANGE | 0},
      {"LBFSKREP_R one id",
       [] {
         FskRepNumArgs a{16, 1, 2, nullptr, "CD"};
         return LBFSKREP_R(&a);
       },
       -60},

      {"LBCSHREP second short id of 9",
       [] {
         // Unlike the other reports, a missing partner id is no error here. The length is, at
         // position 3 after the leading number and two ids.
         CashRepArgs a{0, nullptr, nullptr, "123456789"};
         return LBCSHREP(&a);
       },
       PARAM_ERR_LENGTH | 3},
      {"LBCSHREP2 form type 0", cashRep2With([&](CashRep2Args& a) { a.formTypes = badForm; }),
       PARAM_ERR_RANGE | 4},
      {"LBCSHREP2 param4 2", cashRep2With([](CashRep2Args& a) { a.param4 = 2; }),
       PARAM_ERR_RANGE | 3},
      {"LBCSHREP2 group A name of 25",
       cashRep2With([&](CashRep2Args& a) { a.groupANames = longName; }), PARAM_ERR_LENGTH | 11},
      {"LBCSHREP2 amount21 12,00", cashRep2With([](CashRep2Args& a) {
         // A decimal comma is a format error. An array takes one position whatever its count,
         // which puts this amount at 21.
         a.amount21 = {nullptr, "12,00"};
       }),
       PARAM_ERR_FORMAT | 21},
      {"LBCSHREP2 null record", [] { return LBCSHREP2(nullptr); }, PARAM_ERR_ACCESS},

      {"LBCSHSTS short id alone", [] { return LBCSHSTS("AB", nullptr); }, -60},
      {"LBCSHSTS long id alone", [] { return LBCSHSTS(nullptr, "CD"); }, -60},
      {"LBINCCSH one id", cashWith([](CashMoveArgs& a) { a.shortId = "AB"; }, true), -60},
      {"LBDECCSH one id", cashWith([](CashMoveArgs& a) { a.longId = "CD"; }, false), -60},
      {"LBINCCSH nine digits",
       cashWith(
           [](CashMoveArgs& a) {
             a.amount = {nullptr, "123456789"};
           },
           true),
       PARAM_ERR_LENGTH | 1},
      {"LBDECCSH null record", [] { return LBDECCSH(nullptr); }, PARAM_ERR_ACCESS},
  });
}

// ---- "#b": modes 0, 1 and 4 read a reply byte instead of asking ENQ.

class DbRepTest : public CommandTest {
 protected:
  // The printer answers with a data reply carrying `data`.
  void ReplyNext(const std::string& data) { wire.AnswerNextWrite(Frame("1#b" + data), 20); }
  // No scripted reply decodes to 0xAA, so finding it afterwards proves that the call did not write
  // the byte.
  uint8_t reply = 0xAA;
};

// Mode 1 sends the name and the letter. It sets both ids in the caller's record to null, which
// keeps them out of the frame.
TEST_F(DbRepTest, TestPassesTheReplyByteAndDropsTheIds) {
  DbRepArgs args{1, "CHLEB", "A", "AB", "CD"};
  ReplyNext("1");
  EXPECT_EQ(commands::DbRep(Lib().link, &args, &reply), 0);
  EXPECT_EQ(wire.writes, (std::vector<std::string>{Request("1#bCHLEB\rA/")}))
      << "the reply confirms the command: no ENQ";
  // The text "1" arrives as the number 1, not as the character.
  EXPECT_EQ(reply, 1);
  // Copies: the packed pointers are unaligned.
  EXPECT_EQ((std::vector<const char*>{args.shortId, args.longId}),
            (std::vector<const char*>{nullptr, nullptr}));
  EXPECT_STREQ(args.name, "CHLEB");
}

TEST_F(DbRepTest, StartAndMode4SendTheModeAloneAndKeepTheReplyToThemselves) {
  for (uint8_t mode : {0, 4}) {
    SCOPED_TRACE(int(mode));
    // Without this the second round would still find the first round's request among the writes.
    wire.ClearWritten();
    DbRepArgs args{mode, "CHLEB", "A", "AB", "CD"};
    // The reply is read and accepted, hence the result 0, but 7 does not reach the caller. Of the
    // modes tested, 1 alone fills the byte.
    ReplyNext("7");
    EXPECT_EQ(commands::DbRep(Lib().link, &args, &reply), 0);
    EXPECT_EQ(wire.writes, (std::vector<std::string>{Request(std::to_string(mode) + "#b")}));
    EXPECT_EQ(reply, 0xAA);
    EXPECT_EQ((std::vector<const char*>{args.name, args.vatLetter, args.shortId, args.longId}),
              std::vector<const char*>(4, nullptr));
  }
  // The convenience layer's start passes no reply byte at all.
  DbRepArgs start{0, nullptr, nullptr, nullptr, nullptr};
  ReplyNext("0");
  EXPECT_EQ(commands::DbRep(Lib().link, &start, nullptr), 0);
}

TEST_F(DbRepTest, EndAndMode3AreConfirmedByEnqAndSendWhatTheyAreGiven) {
  DbRepArgs end{2, nullptr, nullptr, "AB", "CD"};
  AcceptNext("#b");
  EXPECT_EQ(commands::DbRep(Lib().link, &end, &reply), 0);
  EXPECT_EQ(wire.writes, (std::vector<std::string>{Request("2#bAB\rCD\r"), "\x05"}));

  wire.ClearWritten();
  // Mode 3 sends the letter as given, so a small b stays small. The null long id is left out while
  // AB still goes out.
  DbRepArgs passed{3, "X", "b", "AB", nullptr};  // no pair check outside mode 2
  AcceptNext("#b");
  EXPECT_EQ(commands::DbRep(Lib().link, &passed, &reply), 0);
  EXPECT_EQ(wire.writes, (std::vector<std::string>{Request("3#bX\rb/AB\r"), "\x05"}));
  EXPECT_STREQ(passed.shortId, "AB");
  EXPECT_EQ(reply, 0xAA);
}

TEST_F(DbRepTest, AMissingOrBadReplyLeavesTheReplyByteAlone) {
  // -27 stands for a confirmation where data was expected, -41 for a field that is not a number,
  // -42 for a wrong number of fields and -25 for a nonzero code from the printer.
  struct Case {
    const char* what;
    std::string answer;
    int result;
  } cases[] = {
      {"only confirmed", Frame("0#Z#b"), -27},
      {"not a number", Frame("1#bx"), -41},
      {"two fields", Frame("1#b1;2"), -42},
      {"refused", Frame("4#Z#b"), -25},
  };
  for (const Case& c : cases) {
    DbRepArgs args{1, "CHLEB", "A", nullptr, nullptr};
    wire.AnswerNextWrite(c.answer, 20);
    EXPECT_EQ(commands::DbRep(Lib().link, &args, &reply), c.result) << c.what;
    EXPECT_EQ(reply, 0xAA) << c.what;
  }
}

TEST_F(DbRepTest, RefusalsSendNothingAndLeaveNoReplyExpected) {
  static constexpr uint8_t kTypes[] = {0x00};
  uint8_t sink;
  // Plays the description left behind by an earlier command. If a refused call kept it, the next
  // command's answer could be read against it.
  const ReplyDescription stale{kTypes, 1, &sink};
  const std::string name41(41, 'N');
  // The records are not const because DbRep takes a writable pointer and can set fields to null.
  struct Case {
    const char* what;
    DbRepArgs args;
    int result;
  } cases[] = {
      {"mode 5", {5, nullptr, nullptr, nullptr, nullptr}, PARAM_ERR_RANGE | 0},
      {"end with one id", {2, nullptr, nullptr, "AB", nullptr}, -60},
      {"name of 41", {1, name41.c_str(), "A", nullptr, nullptr}, PARAM_ERR_LENGTH | 1},
      {"two letters", {1, "CHLEB", "AB", nullptr, nullptr}, PARAM_ERR_LENGTH | 2},
  };
  for (Case& c : cases) {
    // Set again for each case, since the call before is expected to have cleared it.
    response().SetReplyDescription(&stale);
    EXPECT_EQ(commands::DbRep(Lib().link, &c.args, &reply), c.result) << c.what;
    EXPECT_TRUE(wire.written.empty()) << c.what;
    EXPECT_EQ(response().GetReplyDescription(), nullptr) << c.what;
  }
  EXPECT_EQ(commands::DbRep(Lib().link, nullptr, &reply), PARAM_ERR_ACCESS);
  EXPECT_EQ(reply, 0xAA);
}

}  // namespace
}  // namespace paragon::testing
