// Fault switches and line pacing: what goes out, and when.
#include "device_fixture.h"

namespace vprinter::testing {
namespace {

using DeviceFaultsTest = DeviceTest;

// When the last byte of the answer leaves, in microseconds after the request.
uint64_t EndUs(const std::vector<Emission>& out) {
  uint64_t end = 0;
  for (const Emission& e : out) {
    // The first byte leaves at atUs, so the last leaves size - 1 steps later: nine bytes sent 1000
    // apart end 8000 after the first. An emission without bytes is a pause; counting it would make
    // size() - 1 wrap round.
    if (!e.bytes.empty()) end = std::max(end, e.atUs + (e.bytes.size() - 1) * e.perByteUs);
  }
  return end;
}

TEST_F(DeviceFaultsTest, SilencedFramesAreNeitherAnsweredNorExecuted) {
  // Each silenced frame takes one off the count. The third $h is the first to be carried out, so
  // the receipt opens there, and the unheard counter stays at 2.
  device.faults().silentFrames = 2;
  EXPECT_EQ(Cmd("0$h"), "");
  EXPECT_EQ(Cmd("0$h"), "");
  EXPECT_FALSE(s.receipt);
  EXPECT_EQ(Enq(), 0x64) << "control bytes are still answered";
  EXPECT_EQ(Cmd("0$h"), Confirm("$h"));
  EXPECT_TRUE(s.receipt);
  EXPECT_EQ(device.counters().unheard, 2u);
}

TEST_F(DeviceFaultsTest, BadChecksumWaitsForAnAnswerThatCarriesOne) {
  // Stays set past the confirmation and is spent on the first answer with a checksum, so the
  // second 23#s is correct again.
  device.faults().badChecksums = 1;
  EXPECT_EQ(Cmd("3#l"), Confirm("#l")) << "a confirmation carries no checksum to spoil";
  const std::string spoiled = Ask("23#s");
  EXPECT_FALSE(ParseReply(spoiled, true).checksumOk);
  EXPECT_EQ(ParseReply(spoiled, true).fields.size(), 26u);
  EXPECT_TRUE(ParseReply(Ask("23#s"), true).checksumOk);
}

TEST_F(DeviceFaultsTest, GarbageAndStatusBytesComeBeforeTheAnswer) {
  device.faults().garbageFirstByte = 1;
  EXPECT_EQ(Cmd("3#l"), "?" + Confirm("#l"));
  EXPECT_EQ(Cmd("3#l"), Confirm("#l"));
  device.faults().statusBytes = 3;
  // Shows up in the status bytes: 0x70 with flag 2 is 0x72. Three of them precede one answer, and
  // then the switch is spent.
  s.printerFlags = 2;
  EXPECT_EQ(Cmd("3#l"), "\x72\x72\x72" + Confirm("#l"));
  EXPECT_EQ(Cmd("3#l"), Confirm("#l"));
}

TEST_F(DeviceFaultsTest, TrickledAnswerTakesLongerThanFiveSeconds) {
  device.faults().trickles = 1;
  const std::string answer = Cmd("3#l");
  EXPECT_EQ(answer, Confirm("#l"));
  EXPECT_GT(EndUs(last), 5'000'000u);
  EXPECT_LT(EndUs(last), 7'000'000u);
  // The fixture's device does not pace its line, so a normal answer leaves whole at time 0 and the
  // spread above comes from the switch alone.
  Cmd("3#l");
  EXPECT_EQ(EndUs(last), 0u);
}

TEST_F(DeviceFaultsTest, DelayedAnswerStartsLate) {
  device.faults().delayedAnswers = 1;
  device.faults().delayMs = 8000;
  Cmd("3#l");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].atUs, 8'000'000u);
  Cmd("3#l");
  EXPECT_EQ(last[0].atUs, 0u);
}

TEST_F(DeviceFaultsTest, XoffPauseFollowsTheAnswer) {
  // Good for one pause: it follows the answer as an entry without bytes, and the next command's
  // answer has none.
  device.faults().xoffMs = 2000;
  Cmd("3#l");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].bytes, Confirm("#l"));
  EXPECT_TRUE(last[1].bytes.empty());
  EXPECT_EQ(last[1].holdMs, 2000u);
  Cmd("3#l");
  EXPECT_EQ(last.size(), 1u);
}

TEST_F(DeviceFaultsTest, ForcedErrorRefusesOneCommandUntilCleared) {
  EXPECT_EQ(ApplyFault(device.faults(), "fail $l 18"), "");
  // Without an open receipt the sale line would be refused with 21 even after the switch is
  // cleared.
  Cmd("0$h");
  const std::string line = SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50");
  EXPECT_EQ(Cmd(line), Confirm("$l", 18));
  EXPECT_TRUE(s.receipt->lines.empty());
  EXPECT_EQ(Cmd("3#l"), Confirm("#l"));
  EXPECT_EQ(ApplyFault(device.faults(), "unfail $l"), "");
  // Line number 1 is still free, as the refused sale added nothing.
  EXPECT_EQ(Cmd(line), Confirm("$l"));
}

class DeviceReceiptFaultsTest : public DeviceTest {
 protected:
  // A receipt of one line paid exactly in cash; the answer to its end.
  std::string Receipt() {
    Cmd("1$h");
    Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50"));
    return Cmd(Accept("0", "2.50"));
  }
};

TEST_F(DeviceReceiptFaultsTest, TheCommandIsCarriedOutButNotAnswered) {
  // By code: only the end of the receipt goes unanswered, and only once.
  EXPECT_EQ(ApplyFault(device.faults(), "noanswer $e"), "");
  EXPECT_EQ(Receipt(), "") << "the receipt's end is not answered";
  EXPECT_FALSE(s.receipt) << "but the receipt is closed";
  EXPECT_EQ(s.receiptNumber, 1);
  EXPECT_EQ(Enq() & 0x0C, 0x04) << "ENQ tells: accepted, no receipt open";
  EXPECT_EQ(Receipt(), Confirm("$e"));
  EXPECT_EQ(s.receiptNumber, 2);
  // By count: the second frame from now, here the sale line, whatever its code.
  EXPECT_EQ(ApplyFault(device.faults(), "noanswer 2"), "");
  EXPECT_EQ(Cmd("1$h"), Confirm("$h"));
  EXPECT_EQ(Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50")), "");
  ASSERT_TRUE(s.receipt);
  EXPECT_EQ(s.receipt->lines.size(), 1u);
  EXPECT_EQ(Cmd(Accept("0", "2.50")), Confirm("$e"));
  // A refusal is lost the same way: the printer's state still tells it.
  EXPECT_EQ(ApplyFault(device.faults(), "noanswer 1"), "");
  // No receipt is open any more, so this second accept is refused with 29.
  EXPECT_EQ(Cmd(Accept("0", "2.50")), "");
  EXPECT_EQ(LastError(), 29);
}

TEST_F(DeviceReceiptFaultsTest, PaperRunsOutAfterItsLinesAndComesBackWithARefill) {
  EXPECT_EQ(ApplyFault(device.faults(), "paperout 5"), "");
  EXPECT_EQ(Receipt(), Confirm("$e")) << "a document that starts with paper left is printed whole";
  // Kept to show below that the refused commands printed nothing and that new text appears after
  // the refill.
  const std::string roll = device.paper().text();
  EXPECT_GE(device.paper().linesPrinted(), 5u);
  EXPECT_TRUE(device.faults().PaperOut());
  EXPECT_EQ(Send("\x10"), "\x72") << "DLE shows the paper out";
  // What does not print still works; what prints is refused and changes nothing.
  EXPECT_EQ(Cmd("1$h"), Confirm("$h"));
  EXPECT_EQ(Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50")), Confirm("$l"));
  EXPECT_EQ(Cmd(Accept("0", "2.50")), Confirm("$e", 9));
  EXPECT_EQ(Cmd("0$e"), Confirm("$e", 9)) << "cancelling prints too";
  EXPECT_TRUE(s.receipt) << "the receipt is still open";
  EXPECT_EQ(s.receiptNumber, 1);
  EXPECT_EQ(device.paper().text(), roll);
  EXPECT_EQ(ParseReply(Ask("23#s"), true).fields.size(), 26u) << "queries are answered";
  EXPECT_EQ(ApplyFault(device.faults(), "refill"), "");
  EXPECT_EQ(Send("\x10"), "\x70");
  // The same accept now succeeds because the refusal left the receipt and its line in place.
  EXPECT_EQ(Cmd(Accept("0", "2.50")), Confirm("$e"));
  EXPECT_EQ(s.receiptNumber, 2);
  EXPECT_NE(device.paper().text(), roll);
}

TEST_F(DeviceReceiptFaultsTest, PaperRunsOutAfterTheNthCommandOfACode) {
  EXPECT_EQ(ApplyFault(device.faults(), "paperout 2 $l"), "");
  EXPECT_EQ(Cmd("3$h"), Confirm("$h"));
  EXPECT_EQ(Cmd(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50")), Confirm("$l"));
  // A line refused is not carried out, and does not count.
  EXPECT_EQ(Cmd(SaleLine(2, "SOL", "1", 'D', "1.00", "1.00")), Confirm("$l", 18));
  EXPECT_EQ(Send("\x10"), "\x70") << "paper left after one line";
  // Number 2 again, since the refused line did not take it. This is the second $l carried out, and
  // it ends the paper.
  EXPECT_EQ(Cmd(SaleLine(2, "MLEKO", "1", 'A', "3.00", "3.00")), Confirm("$l"));
  EXPECT_EQ(Send("\x10"), "\x72") << "out after the second";
  EXPECT_EQ(Cmd(Accept("0", "5.50")), Confirm("$e", 9));
  EXPECT_EQ(ApplyFault(device.faults(), "refill"), "");
  EXPECT_EQ(Cmd(Accept("0", "5.50")), Confirm("$e"));
  // A refill ends a count not yet run down.
  EXPECT_EQ(ApplyFault(device.faults(), "paperout 1 $l"), "");
  EXPECT_EQ(ApplyFault(device.faults(), "refill"), "");
  EXPECT_EQ(Receipt(), Confirm("$e"));
  EXPECT_FALSE(device.faults().PaperOut());
}

TEST(DeviceFaultSwitchesTest, TextSwitchesSetTheFaultsOrSayWhatIsWrong) {
  // One object takes the valid switches in turn, so the checks below also show that none of them
  // resets what another one set.
  Faults f;
  EXPECT_EQ(ApplyFault(f, "silence 2"), "");
  EXPECT_EQ(ApplyFault(f, "trickle 1 7000"), "");
  EXPECT_EQ(ApplyFault(f, "delay 2 300"), "");
  EXPECT_EQ(ApplyFault(f, "xoff 1500"), "");
  EXPECT_EQ(ApplyFault(f, "status 4"), "");
  EXPECT_EQ(ApplyFault(f, "noanswer 3"), "");
  EXPECT_EQ(ApplyFault(f, "noanswer $e"), "");
  EXPECT_EQ(ApplyFault(f, "paperout 40"), "");
  EXPECT_EQ(ApplyFault(f, "paperout 3 $l"), "");
  EXPECT_EQ(f.silentFrames, 2);
  EXPECT_EQ(f.trickleMs, 7000u);
  EXPECT_EQ(f.delayedAnswers, 2);
  EXPECT_EQ(f.delayMs, 300u);
  EXPECT_EQ(f.xoffMs, 1500u);
  EXPECT_EQ(f.statusBytes, 4);
  EXPECT_EQ(f.unansweredFrame, 3);
  EXPECT_EQ(f.unansweredCode, "$e");
  EXPECT_EQ(f.paperLines, 40);
  EXPECT_EQ(f.paperOutAfter, 3);
  EXPECT_EQ(f.paperOutCode, "$l");
  // Refused are missing or extra arguments, unknown names, negative or half-numeric numbers, and
  // codes that are not two characters long, such as $lx. Zero is refused where a count of frames
  // or commands is needed.
  for (const char* bad : {"", "silence", "silence -1", "silence 2x", "fail $l", "fail $lx 3",
                          "fail $l 256", "delay 1", "noise 3", "clear 1", "noanswer 0", "noanswer",
                          "noanswer $ex", "paperout", "paperout -1", "paperout 0 $l",
                          "paperout 3 $lx", "paperout 3 $l 1", "paperout 3 -1", "refill 2"}) {
    EXPECT_NE(ApplyFault(f, bad), "") << bad;
  }
  EXPECT_EQ(ApplyFault(f, "clear"), "");
  EXPECT_EQ(f.silentFrames, 0);
  EXPECT_EQ(f.xoffMs, 0u);
  // -1, not 0, means that no paper limit is set.
  EXPECT_EQ(f.paperLines, -1);
  EXPECT_EQ(f.unansweredCode, "");
}

TEST(DevicePacingTest, TheLineSpeedHoldsBothWays) {
  DeviceOptions o;
  o.pace = true;
  o.thinkMs = 2;
  Device d(o, 0);
  // Nine bytes of frame and one ENQ: ten bytes at 1041 microseconds are in by 10,410, and 2,000 of
  // think time puts the answer at 12,410.
  const std::string request = Frame("3#l") + "\x05";
  const auto first = d.Receive(request, 0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].perByteUs, 1041u) << "9600 bit/s, ten bits a byte";
  EXPECT_EQ(first[0].atUs, request.size() * 1041 + 2000)
      << "answered once the request's last byte has arrived, after the think time";
  const uint64_t frameEnd = first[0].atUs + first[0].bytes.size() * 1041;
  EXPECT_EQ(first[1].atUs, frameEnd) << "the status byte waits for the frame to leave";
  // A request arriving while the line is still busy is answered after it is free.
  const auto second = d.Receive("\x05", 5);
  // atUs counts from the call, here 5000 microseconds after the start. The nine-byte answer ends
  // at 21,779 and the status byte at 22,820, so the new one leaves 17,820 after the call.
  EXPECT_EQ(second[0].atUs, frameEnd + 1041 - 5000);
  // Bytes written at once arrive one after another: a second piece waits for the first.
  const auto later = d.Receive("\x05", 1000);
  // The line has long been idle, so just one byte's travel and the think time count: 3,041.
  EXPECT_EQ(later[0].atUs, 1041u + 2000);
  EXPECT_TRUE(d.Receive("\x06", 2000).empty());  // ACK: no answer
  const auto afterIt = d.Receive("\x05", 2000);
  // The ACK came in at the same moment and takes the line for 1041 microseconds, so the ENQ is
  // complete after 2,082 and answered at 4,082.
  EXPECT_EQ(afterIt[0].atUs, 2 * 1041u + 2000);
}

}  // namespace
}  // namespace vprinter::testing
