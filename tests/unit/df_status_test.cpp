// Status decoding: decimal texts as hundredths, the raw status reply, the older status spread
// over plain outputs, and an error report the printer sends by itself.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "command_cases.h"
#include "convenience/status.h"

namespace paragon::testing {
namespace {

// The parts on either side of the point are read as separate whole numbers, and the result is
// whole * 100 + fraction. So "7.5" gives 700 + 5 = 705, the same as "7.05" would. A part without
// leading digits counts as 0, blanks before the number are skipped, and reading stops at the first
// other character. 21474836.47 is exactly the largest int32_t, 2147483647, and larger values stay
// at that limit instead of wrapping.
TEST(TextToHundredths, ReadsEachPartAsAWholeNumber) {
  struct Case {
    const char* text;
    int32_t hundredths;
  } cases[] = {
      {"22.00", 2200},
      {"07.00", 700},
      {"0.00", 0},
      {".50", 50},
      {".05", 5},
      {"5.", 500},
      {"12", 1200},
      {"7.5", 705},  // the digits after the point are hundredths as they stand
      {"", 0},
      {" 12.5", 1205},
      {"12abc", 1200},
      {"abc.5", 5},
      {"21474836.47", std::numeric_limits<int32_t>::max()},
      {"99999999999.99", std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convenience::TextToHundredths(c.text), c.hundredths) << '"' << c.text << '"';
  }
  EXPECT_EQ(convenience::TextToHundredths(nullptr), 0);
}

// The data of the older status reply with k VAT rates: 2k + 13 fields.
std::string OldStatusData(int k) {
  // Six rates are listed, so k must not exceed 6. Their spellings differ on purpose, to send the
  // decoder through short and padded texts.
  static const char* const kRates[] = {"22.00", "07.00", ".50", "5.", "7.5", "0.00"};
  std::string data = "11;12;13;14;15;16;17;18;19/";
  for (int i = 0; i < k; ++i) data += std::string(kRates[i]) + "/";
  data += "4567/";
  // The k + 2 amounts run 10.01, 20.02, 30.03 and so on, so each decoded value reveals its
  // position. With k at most 6, i stays a single digit and ".0" always yields two decimals.
  for (int i = 1; i <= k + 2; ++i) data += std::to_string(10 * i) + ".0" + std::to_string(i) + "/";
  return data + "SERIAL 123";
}

class DfStatusTest : public CommandCasesTest {
 protected:
  // Outputs of DfFStRqDecode, filled with marks that show what was written.
  struct Outputs {
    uint8_t bytes[9];
    int32_t rates[6];
    int32_t intField = -7;
    int32_t amounts[6];
    int32_t lastAmount = -7;
    char closing[200];
    // The marks differ from the values the tests expect to be decoded, so an output that was
    // skipped can be told from one that was written.
    Outputs() {
      std::memset(bytes, 0xEE, sizeof bytes);
      std::fill(std::begin(rates), std::end(rates), -7);
      std::fill(std::begin(amounts), std::end(amounts), -7);
      std::memset(closing, 'x', sizeof closing);
    }
    // Compares the arrays element by element too, which lets one check prove that no output
    // changed.
    bool operator==(const Outputs&) const = default;
    int32_t Decode() {
      return DfFStRqDecode(&bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5],
                           &bytes[6], &bytes[7], &bytes[8], rates, &intField, amounts, &lastAmount,
                           closing);
    }
  };
};

// For k = 1 the amounts are 10.01, 20.02 and 30.03: the first goes to amounts[0], the last to
// lastAmount, and 20.02 has no output. For k = 6 the skipped one is 70.07, and 80.08 becomes 8008.
TEST_F(DfStatusTest, DecodeSpreadsTheVariantItReceived) {
  struct Case {
    int k;
    std::vector<int32_t> rates, amounts;  // all six entries, -7 where nothing is written
    int32_t lastAmount;
  } cases[] = {
      {1, {2200, -7, -7, -7, -7, -7}, {1001, -7, -7, -7, -7, -7}, 3003},
      {6, {2200, 700, 50, 500, 705, 0}, {1001, 2002, 3003, 4004, 5005, 6006}, 8008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    wire.ClearWritten();
    wire.AnswerNextWrite(Frame("1#s" + OldStatusData(c.k)), 20);
    Outputs out;
    EXPECT_EQ(out.Decode(), 1);
    EXPECT_EQ(wire.writes, std::vector<std::string>{Request("0#s", false)});
    // The rate count, status bytes 1-4 and 6-8 (not 5), the ninth byte.
    EXPECT_EQ(std::vector<uint8_t>(out.bytes, out.bytes + 9),
              (std::vector<uint8_t>{uint8_t(c.k), 11, 12, 13, 14, 16, 17, 18, 19}));
    EXPECT_EQ(std::vector<int32_t>(out.rates, out.rates + 6), c.rates);
    EXPECT_EQ(out.intField, 4567);
    EXPECT_EQ(std::vector<int32_t>(out.amounts, out.amounts + 6), c.amounts);
    EXPECT_EQ(out.lastAmount, c.lastAmount) << "the last amount, not the one before it";
    EXPECT_STREQ(out.closing, "SERIAL 123");
  }
}

// A variant has 2k + 13 fields, an odd number, so the 15 fields of k = 1 plus "X" make 16 and
// match none. The empty reply stands for a silent printer.
TEST_F(DfStatusTest, DecodeOfAReplyOfNoVariantWritesNothing) {
  for (const std::string& reply : {Frame("1#s" + OldStatusData(1) + "/X"), std::string()}) {
    wire.AnswerNextWrite(reply, 20);
    Outputs out;
    const Outputs untouched;
    EXPECT_EQ(out.Decode(), 0);
    EXPECT_TRUE(out == untouched);
  }
}

TEST_F(DfStatusTest, DecodeCutsTheClosingTextToTwoHundredBytes) {
  const std::string longClosing(300, 'Z');
  std::string data = OldStatusData(1);
  // Replaces what follows the last slash, "SERIAL 123", and leaves the field count as it was.
  data.replace(data.rfind('/') + 1, std::string::npos, longClosing);
  wire.AnswerNextWrite(Frame("1#s" + data), 20);
  Outputs out;
  EXPECT_EQ(out.Decode(), 1);
  // Comparing the whole array, not a C string, shows that the cut text keeps 199 characters and
  // that the last of the 200 bytes is the terminating zero.
  EXPECT_EQ(std::string(out.closing, sizeof out.closing), std::string(199, 'Z') + '\0');
}

TEST_F(DfStatusTest, RawStatusIsTheReplyDataWithoutATerminatingZero) {
  const std::string data = OldStatusData(2) + "/EXTRA";  // no variant: copied all the same
  char destination[1024];
  std::memset(destination, 'x', sizeof destination);
  wire.AnswerNextWrite(Frame("1#s" + data), 20);
  EXPECT_EQ(DfFStRq(destination), 1);
  EXPECT_EQ(FirstFrame(), Request("0#s", false));
  // One byte beyond the data is compared as well: it must still be 'x'. A caller therefore can't
  // treat the destination as a C string unless it zeroed the buffer beforehand.
  EXPECT_EQ(std::string(destination, data.size() + 1), data + 'x');

  std::memset(destination, 'x', sizeof destination);
  wire.AnswerNextWrite(Frame("0#Z#s"), 20);  // a confirmation instead of data
  EXPECT_EQ(DfFStRq(destination), 0);
  EXPECT_EQ(destination[0], 'x');
  EXPECT_EQ(DfFStRq(nullptr), 0);
}

// The outputs are overwritten in each case, even when the result is 0. The command characters are
// filled in only with a nonzero number: "0#Z$h" gives result 1 but leaves both of them 0.
TEST_F(DfStatusTest, ErrorReportArrivesWithoutBeingAskedFor) {
  struct Case {
    const char* name;
    std::string arriving;
    int32_t result;
    uint8_t number;
    char command1, command2;
  } cases[] = {
      {"refusal of $h with 18", Frame("18#Z$h"), 1, 18, '$', 'h'},
      {"no error", Frame("0#Z$h"), 1, 0, 0, 0},
      {"data frame", Frame("1#s1;2;3;"), 0, 0, 0, 0},
      {"nothing", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire.ClearWritten();
    // Deliver puts the bytes on the wire without a preceding write, unlike AnswerNextWrite, which
    // ties a reply to a request.
    if (!c.arriving.empty()) wire.Deliver(c.arriving, 100);
    uint8_t number = 0xEE;
    char command1 = 'x', command2 = 'x';
    EXPECT_EQ(DfSErSts(&number, &command1, &command2), c.result);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(command1, c.command1);
    EXPECT_EQ(command2, c.command2);
    EXPECT_TRUE(wire.written.empty()) << "nothing is sent";
  }
}

}  // namespace
}  // namespace paragon::testing
