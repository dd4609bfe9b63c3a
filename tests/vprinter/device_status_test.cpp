// Requests that read data, and the status request "#s" in both generations' shapes.
#include "device_fixture.h"

namespace vprinter::testing {
namespace {

using DeviceStatusTest = DeviceTest;

class OldDeviceStatusTest : public DeviceTest {
 protected:
  OldDeviceStatusTest() : DeviceTest(Generation::kOld) {}
};

TEST_F(DeviceStatusTest, NewShapesCarryAReplyChecksumAndTheirFieldCounts) {
  // `fields` is the number of fields in the reply and `lead` the number before its code. That
  // number repeats the selector for 22 to 24, while 27 puts the last error there, 0 on a fresh
  // device.
  struct Case {
    int selector;
    size_t fields;
    int lead;
  };
  for (const Case& c : {Case{23, 26, 23}, Case{22, 26, 22}, Case{24, 13, 24}, Case{27, 17, 0}}) {
    SCOPED_TRACE(c.selector);
    // The second argument tells the parser whether the reply carries a checksum of its own; the
    // old-shape requests below pass false.
    const DataReply r = ParseReply(Ask(std::to_string(c.selector) + "#s"), true);
    EXPECT_TRUE(r.checksumOk);
    EXPECT_EQ(r.code, "#s");
    EXPECT_EQ(r.lead, c.lead);
    EXPECT_EQ(r.fields.size(), c.fields);
  }
  // The rates of "#s" 23 follow the ninth byte, the serial number closes the reply.
  const DataReply r = ParseReply(Ask("23#s"), true);
  // Nine status bytes take indexes 0 to 8, so the rates for letters A, B and C sit at 9, 10 and
  // 11.
  EXPECT_EQ(std::vector<std::string>(r.fields.begin() + 9, r.fields.begin() + 12),
            (std::vector<std::string>{"22.00", "7.00", "0.00"}));
  EXPECT_EQ(r.fields[12], "") << "letter D is not defined";
  EXPECT_EQ(r.fields.back(), s.serial);
}

TEST_F(DeviceStatusTest, StatusFieldsFollowTheDay) {
  Cmd("0$h");
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  DataReply open = ParseReply(Ask("23#s"), true);
  // Fields are indexed from 0 while the status bytes are numbered from 1, so byte 2 is fields[1]
  // and byte 8 is fields[7].
  EXPECT_EQ(open.fields[1], "1") << "status byte 2: receipt open";
  EXPECT_EQ(open.fields[7], "1") << "status byte 8: lines in the receipt";
  DataReply receipt = ParseReply(Ask("24#s"), true);
  EXPECT_EQ(receipt.fields[6], "2.50") << "letter A of the open receipt";
  Cmd(Accept("0", "2.50"));
  DataReply day = ParseReply(Ask("23#s"), true);
  // Ending the receipt clears the open flag, and the 2.50 moves from the open receipt into the
  // day's totals and the drawer.
  EXPECT_EQ(day.fields[1], "0");
  EXPECT_EQ(day.fields[3], "1") << "status byte 4: a daily report is due";
  EXPECT_EQ(day.fields[16], "1") << "the number of the last receipt";
  EXPECT_EQ(day.fields[17], "2.50");
  EXPECT_EQ(day.fields[24], "2.50") << "the drawer";
  // "#s" 27 leads with the last error number.
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  EXPECT_EQ(ParseReply(Ask("27#s"), true).lead, 21);
}

TEST_F(DeviceStatusTest, OldShapeHasTwoFieldsPerDefinedRatePlusThirteen) {
  // Both generations answer the old request; it carries no reply checksum.
  DataReply r = ParseReply(Ask("0#s"), false);
  // Three rates are defined at the start: 2 x 3 + 13 = 19 fields. Five rates give 23.
  EXPECT_EQ(r.fields.size(), 2 * 3 + 13u);
  EXPECT_EQ(r.fields[8], "3") << "the ninth byte: rates defined";
  ASSERT_EQ(Cmd("5$p23.00/8.00/5.00/0.00/100.00/"), Confirm("$p"));
  r = ParseReply(Ask("0#s"), false);
  EXPECT_EQ(r.fields.size(), 2 * 5 + 13u);
  // The rates begin at index 9 after the status bytes, so index 13 is the fifth, for letter E.
  EXPECT_EQ(r.fields[13], "100.00");
  // Seven rates are accepted by this generation, but the old shape has room for six, so the reply
  // stops at 2 x 6 + 13 = 25 fields.
  ASSERT_EQ(Cmd("7$p23.00/8.00/5.00/0.00/100.00/101.00/3.00/"), Confirm("$p"));
  EXPECT_EQ(ParseReply(Ask("0#s"), false).fields.size(), 2 * 6 + 13u) << "six at most";
}

TEST_F(OldDeviceStatusTest, RefusesTheNewRequestWithAnErrorFrameAndAnswersTheOldOne) {
  // An old device answers a request it does not know with error 4 and clears the accepted bit; the
  // old request that follows sets the bit again.
  const std::string refusal = Ask("23#s");
  EXPECT_EQ(refusal, Frame("4#Z#s", true)) << "checksummed like the reply it replaces";
  EXPECT_EQ(Enq() & 4, 0);
  const DataReply r = ParseReply(Ask("0#s"), false);
  EXPECT_EQ(r.fields.size(), 19u);
  EXPECT_EQ(r.fields.back(), s.serial);
  EXPECT_EQ(Enq() & 4, 4);
  EXPECT_EQ(ParseReply(Ask("0#v"), false).fields, (std::vector<std::string>{"VIRTUAL", "1.03"}));
}

TEST_F(DeviceStatusTest, ClockIsSetAndRunsOn) {
  ASSERT_EQ(Cmd("8;5;23;14;30;15$c"), Confirm("$c"));
  EXPECT_EQ(ParseReply(Ask("0#c"), false).fields,
            (std::vector<std::string>{"8", "5", "23", "14", "30", "15"}));
  // The fixture's clock counts milliseconds. Ten hours after 14:30:15 is 0:30:15, so the day must
  // move from 23 to 24.
  now += 3600 * 1000 * 10;  // ten hours: past midnight
  EXPECT_EQ(ParseReply(Ask("0#c"), false).fields,
            (std::vector<std::string>{"8", "5", "24", "0", "30", "15"}));
  EXPECT_EQ(Cmd("8;13;1;0;0;0$c"), Confirm("$c", 4));
}

TEST_F(DeviceStatusTest, GoodsDatabaseAnswersByTheLetterItHolds) {
  // A new name may be sold under an active letter, not under an inactive one.
  EXPECT_EQ(Cmd("$gCHLEB\rA/"), Frame("1$g0/A/", false));
  EXPECT_EQ(Cmd("$gCHLEB\rE/"), Frame("1$g1/E/", false));
  Cmd("0$h");
  Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
  EXPECT_EQ(Cmd("$gCHLEB\rB/"), Frame("1$g1/A/", false));
  EXPECT_EQ(Cmd("$gCHLEB\r/"), Frame("1$g0/A/", false)) << "no letter: which one is held";

  // "0#b" starts a goods report, "1#b" asks about one name and letter, and "2#b" ends it. A 1
  // means the pair is held as given; a name never sold gets 0 here, though "$g" would allow it.
  EXPECT_EQ(Cmd("0#b"), Frame("1#b1", false));
  EXPECT_EQ(Cmd("1#bCHLEB\rA/"), Frame("1#b1", false));
  EXPECT_EQ(Cmd("1#bCHLEB\rB/"), Frame("1#b0", false));
  EXPECT_EQ(Cmd("1#bMASLO\rA/"), Frame("1#b0", false));
  EXPECT_EQ(Cmd("2#b"), Confirm("#b"));
  // The first "2#b" has already closed the report, so a second one is refused.
  EXPECT_EQ(Cmd("2#b"), Confirm("#b", 4)) << "no report to end";
}

}  // namespace
}  // namespace vprinter::testing
