// Status and identification requests on the scripted printer: the frames they send, the replies
// decoded into each record shape, the older status request's variants and the failures.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command_cases.h"

namespace paragon::testing {
namespace {

// Sends status and identification requests to a scripted printer and checks the frame written, the
// decoding of the answer into the caller's record and the error code for an answer that does not
// fit. A data reply counts as confirmation and no ENQ follows; LBFSTRQ25 and LBFSTRQ26 get no data
// and are confirmed by ENQ. The long replies are built from numbered fields, so a shifted field
// shows as a wrong value. The old status request is tested apart, because the number of fields
// received decides which record layout is filled.
constexpr int32_t kBadClass = int32_t(0xD0000000u);

// n fields "<prefix>1<sep>", "<prefix>2<sep>", ...
std::string Fields(int n, const std::string& prefix, char separator) {
  // Fields(3, "2", '/') gives "21/22/23/". The last field gets its separator too, so lists can be
  // joined without adding one.
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + separator;
  return s;
}

// The "#s" 23/22 reply: 26 fields.
const std::string kStatusData =
    "1;0;1;1;0;0;0;2;5/" + Fields(7, "2", '/') + "4567/" + Fields(8, "1.0", '/') + "KONIEC";

class RequestCommandsTest : public CommandCasesTest {
 protected:
  // Answers the next write with a data reply; the 0x06 requests need it with its checksum.
  void ReplyNext(const std::string& body, bool checksum = false) {
    wire.AnswerNextWrite(Frame(body, checksum), 20);
  }
  // The reply may come `limitMs` after the request and no later.
  void ExpectReplyLimit(const std::function<int()>& call, const std::string& reply,
                        uint32_t limitMs) {
    // Reset once for both halves: a reply exactly at the limit must leave the count at 0, one a
    // millisecond later must bring it to 1.
    ScriptedDialog::asked = 0;
    wire.AnswerNextWrite(reply, limitMs);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(ScriptedDialog::asked, 0) << "reply after exactly " << limitMs << " ms";
    // The answer has to be ready before the call that opens the dialog. With 6 the call still
    // accepts the late reply and returns 0.
    ScriptedDialog::answers = {6};
    wire.AnswerNextWrite(reply, limitMs + 1);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(ScriptedDialog::asked, 1) << "reply after " << limitMs + 1 << " ms";
  }

  ClockReading clock{};
  IdentityReply identity{};
  DbQueryReply query{};
  StatusRecord status{};
  StatusRecord24 status24{};
  StatusRecord27 status27{};
  // 'x' is 120, a number no reply here decodes to, so it tells whether a call wrote its output.
  char number = 'x';
};

TEST_F(RequestCommandsTest, EachRequestSendsItsFrameAndTakesTheReplyAsConfirmation) {
  // Six integers and seven amounts, 13 fields: one number, two status bytes, three numbers, then
  // the amounts. The 27 form below has five status bytes and eight amounts, which makes 17.
  const std::string s24 = "1#s5;1;2;10;20;30;" + Fields(7, "", '/');
  const std::string s27 = "1#s5;1;2;3;4;5;10;20;30;" + Fields(8, "", '/');
  // The LBDBREPRS rows follow the letter: 'a' is sent as A, 0x162 is cut to its low byte 0x62 and
  // sent as B, and 0 leaves the field empty but keeps its "/".
  struct Case {
    const char* name;
    std::function<int()> call, twin;
    std::string frame;
    std::string reply;
  } cases[] = {
      {"LBSENDCK", [&] { return LBSENDCK(&clock); }, [&] { return p_LBSENDCK(&clock); },
       "\x1bP0#c\x1b\\", Frame("1#c8;5;23;12;30;15")},
      {"LBIDRQ", [&] { return LBIDRQ(&identity); }, [&] { return p_LBIDRQ(&identity); },
       Request("0#v", false), Frame("1#vP/1")},
      {"LBERNRQ", [&] { return LBERNRQ(&number); }, [&] { return p_LBERNRQ(&number); },
       Request("0#n", false), Frame("1#n0")},
      {"LBDBREPRS", [&] { return LBDBREPRS("CHLEB", 'a', &query); },
       [&] { return p_LBDBREPRS("CHLEB", 'a', &query); }, Request("$gCHLEB\rA/"), Frame("1#g0/A")},
      {"LBDBREPRS letter 0", [&] { return LBDBREPRS("CHLEB", 0, &query); }, nullptr,
       Request("$gCHLEB\r/"), Frame("1#g0/A")},
      {"LBDBREPRS low byte", [&] { return LBDBREPRS("X", 0x162, &query); }, nullptr,
       Request("$gX\rB/"), Frame("1#g0/B")},
      {"LBFSTRQ", [&] { return LBFSTRQ(&status); }, [&] { return p_LBFSTRQ(&status); },
       Request("23#s", false), Frame("1#s" + kStatusData, true)},
      {"LBFSTRQ22", [&] { return LBFSTRQ22(&status); }, [&] { return p_LBFSTRQ22(&status); },
       Request("22#s", false), Frame("1#s" + kStatusData, true)},
      {"LBFSTRQ24", [&] { return LBFSTRQ24(&status24); }, [&] { return p_LBFSTRQ24(&status24); },
       Request("24#s", false), Frame(s24, true)},
      {"LBFSTRQ27", [&] { return LBFSTRQ27(&status27, &number); },
       [&] { return p_LBFSTRQ27(&status27, &number); }, Request("27#s", false), Frame(s27, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& call : {c.call, c.twin}) {
      // Rows without a p_ twin hold an empty function, and calling that would throw.
      if (!call) continue;
      // Clears the writes of the previous call, so that the first frame and the count of one
      // belong to this call.
      wire.ClearWritten();
      wire.AnswerNextWrite(c.reply, 20);
      EXPECT_EQ(call(), 0);
      // In hex a mismatch in ESC, CR or the checksum digits stays readable in the test output.
      EXPECT_EQ(fake::ToHex(FirstFrame()), fake::ToHex(c.frame));
      EXPECT_EQ(wire.writes.size(), 1u) << "no ENQ after a data reply";
    }
  }
}

TEST_F(RequestCommandsTest, DateAndValueFormsAreConfirmedByEnq) {
  // The selector starts at 0. The call writes 25 into the caller's record and sends it as the
  // first number of the frame.
  StatusDateArgs date{0, 8, 5, 23, 12, 30, 15};
  ExpectSent({
      {"LBFSTRQ25", [&] { return LBFSTRQ25(&date); }, Request("25;8;5;23;12;30;15#s", false),
       [&] { return p_LBFSTRQ25(&date); }},
      {"LBFSTRQ26", [] { return LBFSTRQ26(-7); }, Request("26#s-7/", false),
       [] { return p_LBFSTRQ26(-7); }},
  });
  EXPECT_EQ(date.selector, 25);
}

TEST_F(RequestCommandsTest, TheArticleQueryWaitsAHundredSecondsTheOthersSeven) {
  ExpectReplyLimit([&] { return LBDBREPRS("CHLEB", 'A', &query); }, Frame("1#g0/A"), 100000);
  ExpectReplyLimit([&] { return LBSENDCK(&clock); }, Frame("1#c8;5;23;12;30;15"), 7000);
  ExpectReplyLimit([&] { return LBFSTRQ(&status); }, Frame("1#s" + kStatusData, true), 7000);
  // This request gets no data reply, so its limit is tested on the confirmation instead.
  ExpectLimit([] { return LBFSTRQ26(1); }, "#s", 7000);
}

TEST_F(RequestCommandsTest, RepliesAreDecodedIntoTheirRecords) {
  ReplyNext("1#c8;5;23;12;30;15");
  ASSERT_EQ(LBSENDCK(&clock), 0);
  EXPECT_EQ((std::vector<uint8_t>{clock.year, clock.month, clock.day, clock.hour, clock.minute,
                                  clock.second}),
            (std::vector<uint8_t>{8, 5, 23, 12, 30, 15}));

  ReplyNext("1#vPARAGON/1.03");
  ASSERT_EQ(LBIDRQ(&identity), 0);
  EXPECT_STREQ(identity.name, "PARAGON");
  EXPECT_STREQ(identity.version, "1.03");

  ReplyNext("1#n17");
  ASSERT_EQ(LBERNRQ(&number), 0);
  // The char holds the number 17 itself, not digits as text.
  EXPECT_EQ(number, 17);

  ReplyNext("1#g1/B");
  ASSERT_EQ(LBDBREPRS("CHLEB", 'a', &query), 0);
  EXPECT_EQ(query.result, 1);
  EXPECT_STREQ(query.vatText, "B");

  ReplyNext("1#s" + kStatusData, true);
  ASSERT_EQ(LBFSTRQ(&status), 0);
  // The 26 fields go in order: eight status bytes, the ninth byte, seven rates, one value, eight
  // amounts and the closing text.
  EXPECT_EQ(std::vector<uint8_t>(status.status, status.status + 8),
            (std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 2}));
  EXPECT_EQ(status.ninthByte, 5);
  EXPECT_STREQ(status.vatRates[0], "21");
  EXPECT_STREQ(status.vatRates[6], "27");
  EXPECT_EQ(int32_t{status.value}, 4567);  // copies: packed members are unaligned
  EXPECT_STREQ(status.amounts[0], "1.01");
  EXPECT_STREQ(status.amounts[7], "1.08");
  EXPECT_STREQ(status.closing, "KONIEC");

  // The first number and the three later ones may be negative. The status bytes may not: -1 there
  // gives -41.
  ReplyNext("1#s-5;1;2;10;-20;30;" + Fields(7, "", '/'), true);
  ASSERT_EQ(LBFSTRQ24(&status24), 0);
  EXPECT_EQ(int32_t{status24.first}, -5);
  EXPECT_EQ((std::vector<uint8_t>{status24.bytes[0], status24.bytes[1]}),
            (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ((std::vector<int32_t>{status24.numbers[0], status24.numbers[1], status24.numbers[2]}),
            (std::vector<int32_t>{10, -20, 30}));
  EXPECT_STREQ(status24.amounts[0], "1");
  EXPECT_STREQ(status24.amounts[6], "7");

  // Starts with 42 where the other replies have 1, to show that the number in front of "#s" is
  // what the second argument receives.
  ReplyNext("42#s5;1;2;3;4;5;10;20;30;" + Fields(8, "", '/'), true);
  ASSERT_EQ(LBFSTRQ27(&status27, &number), 0);
  EXPECT_EQ(number, 42) << "the number that leads the reply";
  EXPECT_EQ(int32_t{status27.first}, 5);
  EXPECT_EQ(std::vector<uint8_t>(status27.bytes, status27.bytes + 5),
            (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(int32_t{status27.numbers[2]}, 30);
  EXPECT_STREQ(status27.amounts[7], "8");
  // The reply number is optional.
  ReplyNext("7#s5;1;2;3;4;5;10;20;30;" + Fields(8, "", '/'), true);
  EXPECT_EQ(LBFSTRQ27(&status27, nullptr), 0);
}

TEST_F(RequestCommandsTest, FailedRepliesLeaveTheSingleOutputsAlone) {
  // The codes follow the kind of misfit: -41 for a field that is no number or does not fit a byte,
  // such as 256, -42 for a wrong field count, -51 for a missing checksum. Status replies with a
  // wrong count still carry a valid checksum, so that the count is what fails. Cutting the text
  // through the first ";" takes one of the 26 fields away.
  struct Case {
    const char* what;
    std::function<int()> call;
    std::string reply;
    int result;
  } cases[] = {
      // The clock's last field closes the frame; one ended by ';' has the wrong class.
      {"LBSENDCK sixth field ended by ;", [&] { return LBSENDCK(&clock); },
       Frame("1#c8;5;23;12;30;15;"), kBadClass},
      {"LBIDRQ three fields", [&] { return LBIDRQ(&identity); }, Frame("1#vA/B/C"), -42},
      {"LBERNRQ no number", [&] { return LBERNRQ(&number); }, Frame("1#nx"), -41},
      {"LBERNRQ 256", [&] { return LBERNRQ(&number); }, Frame("1#n256"), -41},
      {"LBERNRQ refused", [&] { return LBERNRQ(&number); }, Frame("3#Z#n"), -25},
      {"LBERNRQ only confirmed", [&] { return LBERNRQ(&number); }, Frame("0#Z#n"), -27},
      {"LBDBREPRS result not a number", [&] { return LBDBREPRS("X", 'A', &query); },
       Frame("1#gx/A"), -41},
      {"LBFSTRQ without its checksum", [&] { return LBFSTRQ(&status); },
       Frame("1#s" + kStatusData.substr(0, kStatusData.size() - 6) + "END"), -51},
      {"LBFSTRQ 25 fields", [&] { return LBFSTRQ(&status); },
       Frame("1#s" + kStatusData.substr(kStatusData.find(';') + 1), true), -42},
      {"LBFSTRQ24 status byte -1", [&] { return LBFSTRQ24(&status24); },
       Frame("1#s5;-1;2;10;20;30;" + Fields(7, "", '/'), true), -41},
      {"LBFSTRQ27 12 fields", [&] { return LBFSTRQ27(&status27, &number); },
       Frame("9#s5;1;2;3;4;5;10;20;30;1/2/3/", true), -42},
  };
  for (const Case& c : cases) {
    // Set back for every case, so a write by one call cannot be blamed on a later one.
    number = 'x';
    wire.AnswerNextWrite(c.reply, 20);
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(number, 'x') << c.what;
  }
}

TEST_F(RequestCommandsTest, RefusalsSendNothing) {
  const std::string name41(41, 'N');
  uint8_t variant = 0;
  OldStatusRecord old;
  // Each of these dates is wrong in one part. Positions count from the selector at 0, so the month
  // is 2, the hour 4 and the second 6.
  StatusDateArgs month13{0, 8, 13, 1, 0, 0, 0};
  StatusDateArgs hour24{0, 8, 12, 31, 24, 0, 0};
  StatusDateArgs second60{0, 8, 12, 31, 23, 59, 60};
  // A null output pointer returns -1, whereas the null input record of LBFSTRQ25 returns
  // PARAM_ERR_ACCESS.
  ExpectRefused({
      {"LBSENDCK null", [] { return LBSENDCK(nullptr); }, -1},
      {"LBIDRQ null", [] { return LBIDRQ(nullptr); }, -1},
      {"LBERNRQ null", [] { return LBERNRQ(nullptr); }, -1},
      {"LBDBREPRS null", [] { return LBDBREPRS("X", 'A', nullptr); }, -1},
      {"LBDBREPRS name of 41", [&] { return LBDBREPRS(name41.c_str(), 'A', &query); },
       PARAM_ERR_LENGTH | 0},
      {"LBFSTRQ null", [] { return LBFSTRQ(nullptr); }, -1},
      {"LBFSTRQ22 null", [] { return LBFSTRQ22(nullptr); }, -1},
      {"LBFSTRQ24 null", [] { return LBFSTRQ24(nullptr); }, -1},
      {"LBFSTRQ27 null", [&] { return LBFSTRQ27(nullptr, &number); }, -1},
      {"O_LBFSTRQ null variant", [&] { return O_LBFSTRQ(nullptr, &old); }, -1},
      {"O_LBFSTRQ null record", [&] { return O_LBFSTRQ(&variant, nullptr); }, -1},
      {"LBFSTRQ25 month 13", [&] { return LBFSTRQ25(&month13); }, PARAM_ERR_RANGE | 2},
      {"LBFSTRQ25 hour 24", [&] { return LBFSTRQ25(&hour24); }, PARAM_ERR_RANGE | 4},
      {"LBFSTRQ25 second 60", [&] { return LBFSTRQ25(&second60); }, PARAM_ERR_RANGE | 6},
      {"LBFSTRQ25 null", [] { return LBFSTRQ25(nullptr); }, PARAM_ERR_ACCESS},
  });
  EXPECT_EQ(month13.selector, 25) << "written before the check";
}

// ---- O_LBFSTRQ: the variant follows from the number of fields received.

class OldStatusTest : public RequestCommandsTest {
 protected:
  // The reply of a printer with k VAT rates.
  static std::string Reply(int k) {
    // Nine integers, k rates, one value, k + 2 amounts and the closing text make 2k + 13 fields:
    // 15 for one rate, 25 for six.
    return Frame("1#s0;1;2;3;4;5;6;7;9/" + Fields(k, "2", '/') + "-3/" + Fields(k + 2, "1.0", '/') +
                 "END");
  }
  // A template because the variants are separate types with the same member names but different
  // array lengths. Index k - 1 is the last rate and k + 1 the last amount; for k = 6 these are
  // "26" and "1.08".
  template <typename R>
  static void ExpectRecord(const R& r, int k) {
    EXPECT_EQ(std::vector<uint8_t>(r.status, r.status + 8),
              (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(r.ninthByte, 9);
    EXPECT_STREQ(r.vatRates[0], "21");
    EXPECT_STREQ(r.vatRates[k - 1], ("2" + std::to_string(k)).c_str());
    EXPECT_EQ(int32_t{r.value}, -3);
    EXPECT_STREQ(r.amounts[0], "1.01");
    EXPECT_STREQ(r.amounts[k + 1], ("1.0" + std::to_string(k + 2)).c_str());
    EXPECT_STREQ(r.closing, "END");
  }
};

TEST_F(OldStatusTest, EachFieldCountGivesItsVariant) {
  // Indexed by k - 1, in the order of the variant numbers.
  const size_t sizes[] = {sizeof(OldStatusRecord1), sizeof(OldStatusRecord2),
                          sizeof(OldStatusRecord3), sizeof(OldStatusRecord4),
                          sizeof(OldStatusRecord5), sizeof(OldStatusRecord6)};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    wire.ClearWritten();
    uint8_t variant = 0;
    OldStatusRecord old;
    // Fills the record with a pattern, so that bytes written behind the chosen variant can be
    // found at the end of the round.
    std::memset(&old, 0xAA, sizeof old);
    wire.AnswerNextWrite(Reply(k), 20);
    // Odd counts go through O_LBFSTRQ and even ones through its p_ twin, which covers both exports
    // in one loop.
    ASSERT_EQ(k % 2 ? O_LBFSTRQ(&variant, &old) : p_O_LBFSTRQ(&variant, &old), 0);
    EXPECT_EQ(variant, k);
    EXPECT_EQ(wire.writes, (std::vector<std::string>{Request("0#s", false)}));
    switch (k) {
      case 1:
        ExpectRecord(old.variant1, k);
        break;
      case 2:
        ExpectRecord(old.variant2, k);
        break;
      case 3:
        ExpectRecord(old.variant3, k);
        break;
      case 4:
        ExpectRecord(old.variant4, k);
        break;
      case 5:
        ExpectRecord(old.variant5, k);
        break;
      case 6:
        ExpectRecord(old.variant6, k);
        break;
    }
    // Exactly the variant's record is written.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&old);
    // Starts right behind the variant's own size; where the variant is as large as the whole
    // record there is nothing left to check.
    for (size_t i = sizes[k - 1]; i < sizeof old; ++i) ASSERT_EQ(bytes[i], 0xAA) << i;
  }
}

TEST_F(OldStatusTest, FailuresLeaveTheVariantAlone) {
  // 16 fields lie between the 15 of one rate and the 17 of two, so no variant matches.
  const std::string sixteen = Frame("1#s0;1;2;3;4;5;6;7;9/21/22/-3/1/2/3/END");
  // 13 and 27 fields would mean no rate and seven rates, just outside the accepted range. The rows
  // with 300 and with the CR have valid counts, 19 and 15, so there the field itself causes the
  // failure.
  struct Case {
    const char* what;
    std::string reply;
    int result;
  } cases[] = {
      {"16 fields", sixteen, -42},
      {"13 fields", Frame("1#s0;1;2;3;4;5;6;7;9/-3/1/2/END"), -42},
      {"27 fields",
       Frame("1#s0;1;2;3;4;5;6;7;9/" + Fields(7, "2", '/') + "-3/" + Fields(9, "1", '/') + "END"),
       -42},
      {"status byte 300", Frame("1#s300;1;2;3;4;5;6;7;9/21/22/23/-3/1/2/3/4/5/END"), -41},
      {"integer ended by CR", Frame("1#s0;1;2;3;4;5;6;7;9/21/-3\r1/2/3/END"), kBadClass},
      {"refused", Frame("2#Z#s"), -25},
  };
  for (const Case& c : cases) {
    // 0x55 is none of the variant numbers 1 to 6, so a variant stored before the failure would
    // show.
    uint8_t variant = 0x55;
    OldStatusRecord old;
    wire.AnswerNextWrite(c.reply, 20);
    EXPECT_EQ(O_LBFSTRQ(&variant, &old), c.result) << c.what;
    EXPECT_EQ(variant, 0x55) << c.what;
  }
}

TEST_F(OldStatusTest, ADialogNoIsReturnedNotResentAndNoReplyStaysExpected) {
  static constexpr uint8_t kTypes[] = {0x00};
  uint8_t sink;
  const ReplyDescription stale{kTypes, 1, &sink};
  // Acts as a leftover from an earlier command; the call must end with no description set even
  // though it fails.
  response().SetReplyDescription(&stale);
  // No reply is scripted, so the wait runs out and the dialog is asked. 7 is its No, which ends
  // the call with -22 after a single write.
  ScriptedDialog::answers = {7};
  uint8_t variant = 0x55;
  OldStatusRecord old;
  EXPECT_EQ(O_LBFSTRQ(&variant, &old), -22);
  EXPECT_EQ(wire.writes.size(), 1u);
  EXPECT_EQ(variant, 0x55);
  EXPECT_EQ(response().GetReplyDescription(), nullptr);

  // The next command without a reply is confirmed as usual.
  AcceptNext("#s");
  // With a description still set, this request would be held to a data reply instead of the plain
  // confirmation scripted here.
  EXPECT_EQ(LBFSTRQ26(1), 0);
}

}  // namespace
}  // namespace paragon::testing
