// The second family's device fed with hand-made frames: its status bytes, the answers to frames
// it cannot read or does not know, NAK and resend, and the messages it is told to send.
#include "vprinter/second_device.h"

#include <string>
#include <vector>

#include "device_fixture.h"

namespace vprinter::testing {
namespace {

// Send passes raw bytes, such as a lone ENQ or NAK, while Cmd wraps a body in a frame with a
// checksum. Answers are compared byte for byte with frames built the same way, and the clock
// stands still unless a test moves it.
class SecondDeviceModelTest : public ::testing::Test {
 protected:
  std::string Send(std::string_view raw) { return Bytes(device.Receive(raw, now)); }
  std::string Cmd(std::string_view body) { return Send(Frame(body, true)); }
  static std::string Answer(std::string_view body) { return Frame(body, true); }

  SecondDevice device;
  uint64_t now = 1000;
};

TEST_F(SecondDeviceModelTest, StatusBytesCarryTheirOwnPatterns) {
  EXPECT_EQ(Send("\x05"), "\x64") << "last command accepted";
  EXPECT_EQ(Send("\x10"), "\x40");
  // The printer's flags fill the low bits over the fixed pattern 0x40, so 0x0F gives 0x4F.
  device.state().printerFlags = 0x0F;
  EXPECT_EQ(Send("\x10"), "\x4F");
  ASSERT_EQ(Cmd("*iJAN\n"), Answer("#Z*i0"));
  ASSERT_EQ(Cmd("*tA\n"), Answer("#Z*t0"));
  // 0x7C is the idle 0x64 plus 0x10 and 0x08 for the operator and the open transaction.
  EXPECT_EQ(Send("\x05"), "\x7C") << "transaction open, operator, accepted";
  EXPECT_EQ(Cmd("*iEWA\n"), Answer("#Z*i5"));
  // Only bit 0x04, the last command's success, is lost against 0x7C: the refused login changes
  // neither the operator nor the transaction.
  EXPECT_EQ(Send("\x05"), "\x78") << "the login was refused";
}

TEST_F(SecondDeviceModelTest, AnswersNameTheCommandAndItsError) {
  // The bodies are split after each \xFE because a hex escape takes in every hex digit that
  // follows; "\xFE" and "2" in one literal would be read as a single, too large character.
  struct Case {
    const char* what;
    std::string body;
    std::string answer;
  } cases[] = {
      {"unknown code", "*Q", "#Z*Q1"},
      {"a byte where a text belongs", "*iJAN\xFE", "#Z*i2"},
      {"one field too many",
       "#y1\xFE"
       "2\xFE"
       "3\xFE",
       "#Z#y2"},
      {"a byte above 255",
       "#y1\xFE"
       "256\xFE",
       "#Z#y3"},
      {"a rate with a point", "#v23.00\t\t\t\t\t\t\t", "#Z#v3"},
      {"a header without an operator", "*tX\n", "#Z*t4"},
      {"a kind the store does not have",
       "#r2\xFE"
       "0\xFE"
       "1\tX\n",
       "#Z#r9"},
      {"a record never written",
       "$r6\xFE"
       "1\t",
       "#Z$r10"},
      {"cancelling with nothing open", "*x", "#Z*x0"},
  };
  // All cases run on one device. The refused login leaves no operator behind, which the header
  // case relies on.
  for (const Case& c : cases) {
    EXPECT_EQ(Cmd(c.body), Answer(c.answer)) << c.what;
  }
  // The table ends with an accepted command, which resets the last error to 0. A refused case
  // placed after it would break this check.
  EXPECT_EQ(device.state().lastError, 0);
}

TEST_F(SecondDeviceModelTest, NakGetsTheLastFrameAgainAndABadFrameGetsNak) {
  EXPECT_EQ(Send("\x15"), "") << "nothing sent yet, nothing to repeat";
  const std::string answer = Cmd("*iJAN\n");
  ASSERT_EQ(answer, Answer("#Z*i0"));
  EXPECT_EQ(Send("\x15"), answer);
  EXPECT_EQ(Send("\x15"), answer);
  // The two NAKs are answered from the stored frame, so the count stays at the single login.
  EXPECT_EQ(device.counters().frames, 1u) << "a resend runs nothing again";

  // A frame with a wrong checksum is answered with NAK, and so is every NAK after it: the
  // library runs out of attempts instead of taking the last confirmation for this command.
  std::string damaged = Frame("*q", true);
  // The frame ends with a two-byte terminator, so the third byte from the end is the last one of
  // the checksum. Flipping one bit there leaves the command itself readable.
  damaged[damaged.size() - 3] ^= 1;
  EXPECT_EQ(Send(damaged), "\x15");
  EXPECT_EQ(Send("\x15"), "\x15");
  EXPECT_TRUE(device.state().op.has_value()) << "the damaged logout did nothing";
  EXPECT_EQ(Send(Frame("*q", false)), "\x15") << "no checksum at all";
}

TEST_F(SecondDeviceModelTest, FaultsShapeAnswersAndResends) {
  // Each fault is a count of how many times it strikes, so after one spoiled answer the resend
  // comes out right.
  device.faults().badChecksums = 1;
  const std::string bad = Cmd("*iJAN\n");
  EXPECT_NE(bad, Answer("#Z*i0"));
  // Two opening bytes and the five of "#Z*i0" make seven, which shows that the body is intact and
  // the damage lies in the checksum.
  EXPECT_EQ(bad.substr(0, 7), Answer("#Z*i0").substr(0, 7));
  EXPECT_EQ(Send("\x15"), Answer("#Z*i0"));

  device.faults().garbageFirstByte = 1;
  EXPECT_EQ(Cmd("*q"), "?" + Answer("#Z*q0"));
  device.faults().statusBytes = 2;
  EXPECT_EQ(Cmd("*q"), "\x40\x40" + Answer("#Z*q0"));
  device.faults().silentFrames = 1;
  // The logout before this one was answered, and its frame is what the NAK below brings back.
  EXPECT_EQ(Cmd("*q"), "");
  EXPECT_EQ(Send("\x15"), Answer("#Z*q0")) << "the unheard frame left the last answer";
}

TEST_F(SecondDeviceModelTest, MessagesLeaveWhenTakenAndCanBeAskedForAgain) {
  // An empty string means the message was queued; otherwise the returned text names the problem.
  EXPECT_EQ(device.QueueMessage("*S", {"1", "0", "1001", "250", "1500"}), "");
  EXPECT_EQ(device.Console("message *X"), "");
  // Both waiting messages leave together in the order they were queued, and the next call finds
  // nothing.
  EXPECT_EQ(Bytes(device.TakeUnsolicited(now)), Answer("*S1\xFE"
                                                       "0\xFE"
                                                       "1001\t250\t1500\t") +
                                                    Answer("*X"));
  EXPECT_EQ(Bytes(device.TakeUnsolicited(now)), "");
  // NAK repeats only the last frame sent, the second message, and the resend is not added to
  // messagesSent.
  EXPECT_EQ(Send("\x15"), Answer("*X"));
  EXPECT_EQ(device.state().messagesSent, 2);

  // Fields are counted from 0, so in "message *C 1 12.50" field 1 is the 12.50. A refused line
  // queues nothing, as the last check of this test confirms.
  for (const auto& [line, problem] : std::vector<std::pair<std::string, std::string>>{
           {"message *Q 1", "no message *Q"},
           {"message *C 1", "message *C takes 2 fields"},
           {"message *C 1 12.50", "message *C: field 1 is no number"},
           {"message *H 256", "message *H: field 0 is no number"},
       }) {
    EXPECT_NE(device.Console(line).find(problem), std::string::npos) << line;
  }
  EXPECT_EQ(device.Console("checksum 3"), "") << "the fault switches still work";
  EXPECT_EQ(device.faults().badChecksums, 3);
  EXPECT_EQ(Bytes(device.TakeUnsolicited(now)), "");
}

}  // namespace
}  // namespace vprinter::testing
