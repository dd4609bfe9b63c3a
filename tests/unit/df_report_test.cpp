// The convenience layer's report and cash functions on the scripted printer: their frames, time
// limits and refusals, the extended cash report "#f", the goods-database test and the error
// number with its failure values.
#include <string>

#include "command_cases.h"

namespace paragon::testing {
namespace {

// Fixes the long argument list of DfCshRepExt, so a test names only the counts, the short id, one
// text and the array of group C. That array may stay null as long as its count is 0.
class DfReportTest : public CommandCasesTest {
 protected:
  // "#f" with groups A and B partly filled and C empty; the arrays hold one entry more than
  // their counts, which must not be sent.
  const uint32_t amountsA[3] = {300, 400, 999};
  const uint32_t amountsB[2] = {500, 999};
  int32_t CashReportExt(int32_t countA, int32_t countB, int32_t countC, const char* shortId,
                        const char* text7 = "t7", const uint32_t* amountsC = nullptr) {
    return DfCshRepExt(countA, countB, countC, shortId, "LONG", "t6", text7, "t8", "t9", "t10",
                       "t11", "t12", "t13", "t14", "t15", "t16", "t17", "t18", "t19", "t20", "t21",
                       "t22", "t23", 100, 200, amountsA, amountsB, amountsC, 600, 700, 800, 900,
                       1000, "x1", "x2", "x3");
  }
};

// Amounts are in hundredths, and the expected strings are shared by the two rows of the extended
// report.
TEST_F(DfReportTest, EachFunctionSendsItsCommandAndReportsOne) {
  const std::string texts8to23 =
      "t8\rt9\rt10\rt11\rt12\rt13\rt14\rt15\rt16\rt17\rt18\rt19\rt20\rt21\rt22\rt23\r";
  // Groups have fixed numbers of slots, padded with 0: after 1.00 and 2.00 come eight for A, four
  // for B and four for C, then the five single amounts. With counts 2 and 1 that makes six zeros
  // after 4.00 and seven after 5.00.
  const std::string amounts =
      "1.00/2.00/3.00/4.00/0/0/0/0/0/0/5.00/0/0/0/0/0/0/0/6.00/7.00/8.00/9.00/10.00/";
  // The 9 given first to DfCshRep, DfCshSts, DfIncCsh and DfDecCsh is not sent; their frames begin
  // with 0. Null texts of the extended report disappear together with their CR, so later texts
  // move up, whereas unused amounts keep their slots.
  ExpectSent({
      {"DfDayRepStd", [] { return DfDayRepStd(); }, "\x1bP0#r0;0;9E\x1b\\", {}, 1},
      {"DfDayRepExt", [] { return DfDayRepExt(8, 2, 30); }, Request("0;8;2;30#r0;0;"), {}, 1},
      {"DfFskRep",
       [] { return DfFskRep(24, 1, 1, 24, 1, 31, 3); },
       Request("24;1;1;24;1;31;3#o"),
       {},
       1},
      {"DfCshRep", [] { return DfCshRep(9, "AB", "Jan"); }, Request("0#kAB\rJan\r"), {}, 1},
      {"DfCshSts", [] { return DfCshSts(9); }, Request("0#t"), {}, 1},
      {"DfIncCsh", [] { return DfIncCsh(9, 500); }, Request("0#i5.00/"), {}, 1},
      {"DfDecCsh", [] { return DfDecCsh(9, 500); }, Request("0#d5.00/"), {}, 1},
      {"DfDBRepEnd", [] { return DfDBRepEnd(); }, Request("2#b"), {}, 1},
      {"DfCshRepExt",
       [&] { return CashReportExt(2, 1, 0, "S"); },
       Request("2;1;0#fS\rLONG\rt6\rt7\r" + texts8to23 + amounts + "x1\rx2\rx3\r"),
       {},
       1},
      {"DfCshRepExt leaves out null texts",
       [&] { return CashReportExt(2, 1, 0, nullptr, nullptr); },
       Request("2;1;0#fLONG\rt6\r" + texts8to23 + amounts + "x1\rx2\rx3\r"),
       {},
       1},
  });
}

TEST_F(DfReportTest, ReportsWaitAHundredSecondsCashCommandsSeven) {
  // The last argument is the result expected from these functions on success, 1.
  ExpectLimit([] { return DfDayRepStd(); }, "#r", 100000, 1);
  ExpectLimit([] { return DfFskRep(24, 1, 1, 24, 1, 31, 0); }, "#o", 100000, 1);
  ExpectLimit([] { return DfCshRep(0, nullptr, nullptr); }, "#k", 100000, 1);
  ExpectLimit([&] { return CashReportExt(0, 0, 0, nullptr); }, "#f", 100000, 1);
  ExpectLimit([] { return DfCshSts(0); }, "#t", 7000, 1);
  ExpectLimit([] { return DfIncCsh(0, 100); }, "#i", 7000, 1);
}

TEST_F(DfReportTest, ArgumentsOutsideTheTablesGiveZeroAndSendNothing) {
  // A real array for group C, which lets the closing check use all four slots; zeros are valid
  // amounts.
  const uint32_t eight[8] = {};
  // 264 is 256 + 8, and its low byte would be an allowed count for group A. It is refused, so the
  // counts are checked at full width before the arrays are read. A group with a count above 0 must
  // also have its array.
  ExpectRefused({
      {"DfDayRepExt month 13", [] { return DfDayRepExt(8, 13, 1); }, 0},
      {"DfDayRepExt day 0", [] { return DfDayRepExt(8, 12, 0); }, 0},
      {"DfFskRep variant 8", [] { return DfFskRep(24, 1, 1, 24, 1, 31, 8); }, 0},
      {"DfIncCsh 10000000.00", [] { return DfIncCsh(0, 1000000000); }, 0},
      {"DfCshRepExt countA 9", [&] { return CashReportExt(9, 0, 0, nullptr); }, 0},
      {"DfCshRepExt countA 264", [&] { return CashReportExt(264, 0, 0, nullptr); }, 0},
      {"DfCshRepExt countB 5", [&] { return CashReportExt(0, 5, 0, nullptr); }, 0},
      {"DfCshRepExt countC negative", [&] { return CashReportExt(0, 0, -1, nullptr); }, 0},
      {"DfCshRepExt countC without its array", [&] { return CashReportExt(0, 0, 1, nullptr); }, 0},
      {"DfCshRepExt shortId of 9", [&] { return CashReportExt(0, 0, 0, "123456789"); }, 0},
      {"DfCshRepExt text of 17",
       [&] { return CashReportExt(0, 0, 0, nullptr, "12345678901234567"); }, 0},
  });
  wire.ClearWritten();
  // The confirmation is needed here, since this call is valid and really sends its frame.
  AcceptNext("#f");
  EXPECT_EQ(CashReportExt(2, 1, 4, nullptr, "t7", eight), 1) << "every slot of group C in use";
}

TEST_F(DfReportTest, GoodsDatabaseTestIsOneOnlyForAKnownName) {
  // Only the data reply 1#b1 counts as known. A plain confirmation such as 0#Z#b reports no error
  // but carries no answer, so it gives 0 like a refusal, and the caller cannot tell these from an
  // unknown name.
  struct Case {
    const char* name;
    std::string answer;
    int32_t result;
  } cases[] = {
      {"known", Frame("1#b1"), 1},
      {"unknown", Frame("1#b0"), 0},
      {"refused", Frame("39#Z#b"), 0},
      {"plain confirmation", Frame("0#Z#b"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire.ClearWritten();
    wire.AnswerNextWrite(c.answer, 20);
    EXPECT_EQ(DfDBRepTest("CHLEB", "A"), c.result);
    // Comparing the whole list also shows that a data reply is taken without a status query.
    EXPECT_EQ(wire.writes, std::vector<std::string>{Request("1#bCHLEB\rA/")}) << "no ENQ after";
  }
  wire.ClearWritten();
  // The start function accepts the same kind of data reply, but its frame carries neither name nor
  // letter.
  wire.AnswerNextWrite(Frame("1#b1"), 20);
  EXPECT_EQ(DfDBRepStart(), 1);
  EXPECT_EQ(wire.writes, std::vector<std::string>{Request("0#b")});
}

TEST_F(DfReportTest, ErrorNumberOrTheFailureWithItsLowByteSet) {
  // Real error numbers fill the range 0 to 255, so a failure has its low byte set to FF and stays
  // negative. That turns -41, -20 and -10 all into -1, while 0xD0000000 becomes 0xD00000FF and can
  // still be told apart.
  struct Case {
    const char* name;
    std::string answer;
    int32_t result;
  } cases[] = {
      {"number", Frame("1#n21"), 21},
      {"highest", Frame("1#n255"), 255},
      {"not a byte (-41)", Frame("1#n256"), -1},
      {"no answer (-20)", "", -1},
      {"wrong separator", Frame("1#n21\r"), int32_t(0xD00000FFu)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire.ClearWritten();
    wire.AnswerNextWrite(c.answer, 20);
    EXPECT_EQ(DfErNRq(), c.result);
    // The request goes out without a checksum, and it is the same whatever the answer turns out to
    // be.
    EXPECT_EQ(FirstFrame(), Request("0#n", false));
  }
  // Done last, because the cases above need the open port.
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(DfErNRq(), -1) << "port closed: -10";
}

}  // namespace
}  // namespace paragon::testing
