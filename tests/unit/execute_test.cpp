/*
 * Runs single commands against the scripted wire and checks what is sent, what is returned and
 * what state is left behind. A command is first set up in the link's request and then executed,
 * which sends its frame and waits for a reply. A command answered without data is then confirmed
 * by an ENQ byte, while silence brings up the timeout dialog, whose answer decides between
 * waiting, resending and giving up. Replies are queued before the call and matched to writes in
 * order, so each test must queue them in the order the command writes.
 */
#include "protocol/execute.h"

#include "protocol_fixture.h"

namespace paragon::testing {
namespace {

// "#l" with one byte parameter: the feed command, small and without a reply.
constexpr ParamDesc kOneByte[] = {{PT_BYTE, 0, 0, 0}};

class ExecuteTest : public ProtocolTest {
 protected:
  // Setup receives the address of the parameter, so the value is kept in the fixture until the
  // frame has been built. A failed Setup is returned as it is and nothing is executed.
  int Command(uint8_t flags, const char* code = "#l", uint8_t value = 3) {
    value_ = value;
    if (int r = Lib().link.request.Setup(flags, code, sizeof kOneByte, kOneByte, &value_); r != 0)
      return r;
    return Cmd_Execute(Lib().link, kCommandLimitMs);
  }
  uint8_t value_ = 0;
};

// The value 3 travels as the digit before the command code. XORing 0xFF with the bytes 0x33, 0x23
// and 0x6C of "3#l" gives 0x83, the two digits before the closing ESC backslash.
const std::string kFeedFrame = "\x1bP3#l83\x1b\\";

TEST_F(ExecuteTest, CommandsWithoutReplyAreConfirmedByEnq) {
  // Relative to 0x64, which confirms, 0x60 lacks bit 0x04 and 0x74 has bit 0x10 added; either
  // difference gives -27.
  for (auto [enq, result] : {std::pair{"\x64", 0}, {"\x60", -27}, {"\x74", -27}}) {
    wire.ClearWritten();
    wire.AnswerNextWrite(Frame("0#Z#l"), 50);
    wire.AnswerNextWrite(enq, 5);
    EXPECT_EQ(Command(0x05), result) << int(enq[0]);
    EXPECT_EQ(wire.writes, (std::vector<std::string>{kFeedFrame, "\x05"}));
  }
  // A silent ENQ counts as not confirmed.
  wire.AnswerNextWrite(Frame("0#Z#l"), 50);
  EXPECT_EQ(Command(0x05), -27);

  wire.ClearWritten();
  wire.AnswerNextWrite(Frame("0#Z#l"), 50);
  wire.AnswerNextWrite("\x64");
  EXPECT_EQ(Command(0x04), 0);
  EXPECT_EQ(wire.writes.size(), 2u) << "flags 0x04 are confirmed too";
}

TEST_F(ExecuteTest, AlternateFramingIsNeverFollowedByEnq) {
  wire.AnswerNextWrite(Frame("#Z*l0", true), 50);
  // 0x87 contains the bits of 0x05, which lead to an ENQ in normal framing, yet here the reply
  // alone completes the command.
  EXPECT_EQ(Command(0x87, "*l"), 0);
  EXPECT_EQ(wire.writes.size(), 1u);
}

TEST_F(ExecuteTest, PrinterErrorIsReportedWithoutEnq) {
  wire.AnswerNextWrite(Frame("21#Z#l"), 50);
  EXPECT_EQ(Command(0x05), -25);
  // '#' is 0x23, 'l' is 0x6C and error 21 is 0x15.
  EXPECT_EQ(GetDeviceError(), int32_t(0x236C0015));
  EXPECT_EQ(wire.writes.size(), 1u);
  wire.AnswerNextWrite(Frame("0#Z#l"), 50);
  wire.AnswerNextWrite("\x64");
  EXPECT_EQ(Command(0x05), 0);
  EXPECT_EQ(GetDeviceError(), 0) << "the next command clears it";
}

TEST_F(ExecuteTest, DialogNoResendsTheIdenticalFrame) {
  ScriptedDialog::answers = {7, 7};
  wire.AnswerNextWrite("");  // silence, twice
  wire.AnswerNextWrite("");
  wire.AnswerNextWrite(Frame("4#Z#l"), 50);
  EXPECT_EQ(Command(0x05), -25);
  EXPECT_EQ(wire.writes, (std::vector<std::string>{kFeedFrame, kFeedFrame, kFeedFrame}));
}

TEST_F(ExecuteTest, DialogYesKeepsWaitingAndAnythingElseGivesUp) {
  ScriptedDialog::answers = {6, 6, 6, 6};
  // The reply comes 100 ms after the fourth 7-second limit, so the dialog is asked four times, and
  // one frame is enough.
  wire.AnswerNextWrite(Frame("0#Z#l"), 4 * 7000 + 100);
  wire.AnswerNextWrite("\x64");
  EXPECT_EQ(Command(0x05), 0);
  EXPECT_EQ(ScriptedDialog::asked, 4);

  ScriptedDialog::answers = {0};
  EXPECT_EQ(Command(0x05), -20);
}

TEST_F(ExecuteTest, NullDialogIsRefusedAndThePreviousStays) {
  EXPECT_EQ(p_SetTimeoutDialogFunc(nullptr), -1);
  ScriptedDialog::answers = {2};
  EXPECT_EQ(Command(0x05), -20);
  EXPECT_EQ(ScriptedDialog::asked, 1);
}

TEST_F(ExecuteTest, DataReplyIsDecodedAndTheDescriptionClearedWhateverHappens) {
  uint8_t clock[6] = {};
  static constexpr uint8_t kTypes[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xF0};
  ReplyDescription d{kTypes, 6, clock};
  value_ = 0;
  ASSERT_EQ(Lib().link.request.Setup(0x04, "#c", sizeof kOneByte, kOneByte, &value_), 0);
  response().SetReplyDescription(&d);
  wire.AnswerNextWrite(Frame("1#c8;5;23;12;30;15"), 50);
  EXPECT_EQ(Cmd_Execute(Lib().link, kCommandLimitMs), 0);
  EXPECT_EQ(std::vector<uint8_t>(clock, clock + 6), (std::vector<uint8_t>{8, 5, 23, 12, 30, 15}));
  EXPECT_EQ(wire.writes.size(), 1u) << "a data reply confirms the command by itself";
  EXPECT_EQ(response().GetReplyDescription(), nullptr);

  // A send that fails still clears it: the next command expects no data.
  ASSERT_EQ(Lib().link.request.Setup(0x04, "#c", sizeof kOneByte, kOneByte, &value_), 0);
  response().SetReplyDescription(&d);
  // Closing the port makes the send fail with -10, before any reply could be decoded.
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(Cmd_Execute(Lib().link, kCommandLimitMs), -10);
  EXPECT_EQ(response().GetReplyDescription(), nullptr);
}

}  // namespace
}  // namespace paragon::testing
