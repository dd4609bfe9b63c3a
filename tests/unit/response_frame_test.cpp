/*
 * Checks how the receiver turns a stream of bytes into a result code, a device error and fields
 * split at their separators. A test schedules answer bytes on a fake wire with its own clock, then
 * calls Receive with flags, whether data is expected and a limit in milliseconds for the first
 * byte. Time limits can thus be tested closely without real waiting. The wire and link keep their
 * state between calls, so several tests let late bytes arrive and purge them before the next case.
 */
#include <random>

#include "protocol_fixture.h"

namespace paragon::testing {
namespace {

// In these flags 0x04 makes Receive wait for an answer, 0x02 makes it check the reply's checksum
// and 0x80 selects the alternate framing. The tests for listening add 0x40, giving 0xC7.
constexpr uint8_t kConfirmFlags = 0x05;  // no reply checksum
constexpr uint8_t kDataFlags = 0x06;     // reply checksum
constexpr uint8_t kAlternateFlags = 0x87;

using ReceiverTest = ProtocolTest;

TEST_F(ReceiverTest, StandardAnswers) {
  // A number other than 0 before #Z reports an error. The device error joins the two code
  // characters and the number: $h is 24 68, so 3#Z$h gives 0x24680003. The bad checksum is made by
  // overwriting bytes 8 and 9, which follow ESC P and the six bytes of 1#X12;.
  struct Case {
    const char* what;
    uint8_t flags;
    bool replyExpected;
    std::string answer;
    int result;
    uint32_t deviceError;
  } cases[] = {
      {"confirmation", kConfirmFlags, false, Frame("0#Z$h"), 0, 0},
      {"error frame", kConfirmFlags, false, Frame("3#Z$h"), -25, 0x24680003},
      {"error number keeps its low 16 bits", kConfirmFlags, false, Frame("65537#Z#c"), -25,
       0x23630001},
      {"confirmation where data was expected", kConfirmFlags, true, Frame("0#Z#s"), -27, 0},
      {"data where none was expected", kConfirmFlags, false, Frame("1#X12;"), -26, 0},
      {"first byte not ESC", kConfirmFlags, false, "P0#Z$h\x1b\\", -43, 0},
      {"second byte not P", kConfirmFlags, false, "\x1bQ0#Z$h\x1b\\", -43, 0},
      {"no leading number", kConfirmFlags, true, Frame("#s1;2;"), -50, 0},
      {"checksum mismatch", kDataFlags, true, Frame("1#X12;", true).replace(8, 2, "00"), -24, 0},
      {"checksum digits not hex", kDataFlags, true, "\x1bP1#X12;G1\x1b\\", -51, 0},
      {"wait flag clear reads nothing", 0x01, false, "", 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared so that a code left by an earlier error frame can't pass for this case's own.
    Lib().link.deviceError = 0;
    wire.Deliver(c.answer, 100);
    EXPECT_EQ(response().Receive(c.flags, c.replyExpected, 7000), c.result) << c.what;
    EXPECT_EQ(Lib().link.deviceError, c.deviceError) << c.what;
    wire.Advance(1000);
    Lib().link.port.PurgeInput();
  }
}

TEST_F(ReceiverTest, DataReplyIsSplitIntoClassedFields) {
  // A field's class comes from the byte that ends it: a semicolon gives 0 and CR gives 6. The
  // checksum digits after the CR belong to no field.
  wire.Deliver(Frame("1#X12;AB\r", true));
  ASSERT_EQ(response().Receive(kDataFlags, true, 7000), 0);
  EXPECT_EQ(response().ReplyNumber(), 1);
  EXPECT_STREQ(response().ReplyCode(), "#X");
  ASSERT_EQ(response().FieldCount(), 2u);
  EXPECT_STREQ(response().FieldText(0), "12");
  EXPECT_EQ(response().FieldClass(0), 0);
  EXPECT_STREQ(response().FieldText(1), "AB");
  EXPECT_EQ(response().FieldClass(1), 6);

  // Without the final CR the last field is closed by the frame's end.
  wire.Deliver(Frame("27#X12;AB", true), 500);
  ASSERT_EQ(response().Receive(kDataFlags, true, 7000), 0);
  EXPECT_EQ(response().ReplyNumber(), 27);
  EXPECT_STREQ(response().ReplyCode(), "#X");
  ASSERT_EQ(response().FieldCount(), 2u);
  EXPECT_STREQ(response().FieldText(1), "AB");
  EXPECT_EQ(response().FieldClass(1), kClosingFieldClass);

  // Three digits, no checksum: the frame's ESC closes the last field.
  wire.Deliver(Frame("123#c8;5/x"), 500);
  ASSERT_EQ(response().Receive(0x04, true, 7000), 0);
  EXPECT_EQ(response().ReplyNumber(), 123);
  ASSERT_EQ(response().FieldCount(), 3u);
  EXPECT_EQ(response().FieldClass(2), kClosingFieldClass);
}

TEST_F(ReceiverTest, DataReplyFollowedByMoreBytesIsTakenToItsOwnEnd) {
  wire.Deliver(Frame("1#X123456789;", true) + Frame("0#Z$h"));
  ASSERT_EQ(response().Receive(kDataFlags, true, 7000), 0);
  ASSERT_EQ(response().FieldCount(), 1u);
  EXPECT_STREQ(response().FieldText(0), "123456789");
}

// The library's receiver is in whichever mode the test program was started in; these cases set
// each mode themselves and put the program's back.
class ReplyEndTest : public ReceiverTest {
 protected:
  // Runs after a failed assertion too, so a failure can't leave the shared receiver in the wrong
  // mode.
  void TearDown() override {
    response().SetFastReplies(programMode_);
    ReceiverTest::TearDown();
  }
  // Read while the fixture is constructed, before the test body can change the mode.
  const bool programMode_ = Lib().link.response.FastReplies();
};

TEST_F(ReplyEndTest, FastRepliesEndAtTheirClosingBytesWithTheSameResult) {
  struct Case {
    const char* what;
    uint8_t flags;
    bool replyExpected;
    std::string answer;
    int result;
  } cases[] = {
      {"confirmation", kConfirmFlags, false, Frame("0#Z$h"), 0},
      {"error frame", kConfirmFlags, false, Frame("3#Z$h"), -25},
      {"data reply with checksum", kDataFlags, true, Frame("1#X12;AB\r", true), 0},
      {"data reply without checksum", 0x04, true, Frame("123#c8;5/x"), 0},
  };
  const std::string trailing = "\x71\x71";  // bytes that follow the reply after a silence
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      response().SetFastReplies(fast);
      const uint64_t start = wire.Now();
      // The answer's bytes come 1 ms apart, the first at once, so nine bytes end 8 ms after start.
      // The trailing bytes follow 31 ms after the last one, longer than the 20 ms of silence that
      // ends a reply when fast mode is off.
      wire.Deliver(c.answer, 0, 1);
      wire.Deliver(trailing, uint32_t(c.answer.size()) + 30);
      const uint64_t closingArrives = start + c.answer.size() - 1;
      EXPECT_EQ(response().Receive(c.flags, c.replyExpected, 7000), c.result) << c.what;
      if (c.result == 0 && c.replyExpected) {
        EXPECT_EQ(response().FieldCount(), 2u + (c.flags == 0x04)) << c.what;
        EXPECT_STREQ(response().FieldText(1), c.flags == 0x04 ? "5" : "AB") << c.what;
      }
      if (fast) {
        EXPECT_EQ(wire.Now(), closingArrives) << c.what << ": no wait after the closing bytes";
        EXPECT_EQ(wire.PendingInbound(), trailing.size()) << c.what << ": what follows stays";
      } else {
        EXPECT_GT(wire.Now(), closingArrives + 19) << c.what << ": ended by 20 ms of silence";
        EXPECT_EQ(wire.PendingInbound(), c.replyExpected ? 0u : trailing.size())
            << c.what << ": a data reply takes one more chunk";
      }
      wire.Advance(1000);
      Lib().link.port.PurgeInput();
    }
  }
}

TEST_F(ReplyEndTest, FastReplyWithAWrongChecksumFailsAsBefore) {
  response().SetFastReplies(true);
  wire.Deliver(Frame("1#X12;", true).replace(8, 2, "00"));
  EXPECT_EQ(response().Receive(kDataFlags, true, 7000), -24);
  wire.Advance(1000);
  wire.Deliver(Frame("1#X123456789;", true) + Frame("0#Z$h"));
  ASSERT_EQ(response().Receive(kDataFlags, true, 7000), 0);
  ASSERT_EQ(response().FieldCount(), 1u);
  EXPECT_STREQ(response().FieldText(0), "123456789");
}

TEST_F(ReceiverTest, StatusBytesBeforeTheAnswerRestartTheWait) {
  // This byte starts a new wait of 7000 ms, which runs to 13000 and so covers the answer at 12900.
  // Without the restart the dialog would be asked at 7000.
  wire.Deliver("\x71", 6000);
  wire.Deliver(Frame("0#Z$h"), 6000 + 6900);  // past the first limit, inside the second
  EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), 0);
  EXPECT_EQ(ScriptedDialog::asked, 0);
}

TEST_F(ReceiverTest, SilenceAsksTheDialog) {
  ScriptedDialog::answers = {6, 6};  // Yes twice: wait 3 x 7000 ms in all
  // The first two waits run out at 7000 and 14000 ms; the third lasts to 21000 and catches this
  // answer.
  wire.Deliver(Frame("0#Z$h"), 20000);
  EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), 0);
  EXPECT_EQ(ScriptedDialog::asked, 2);

  // Nothing is delivered here, so the wait runs out and the dialog's answer decides. Answer 7 has
  // a result of its own; 2, 0 and 1 share -20.
  for (auto [answer, result] : {std::pair{7, -22}, {2, -20}, {0, -20}, {1, -20}}) {
    ScriptedDialog::answers = {answer};
    EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), result) << "answer " << answer;
  }
}

TEST_F(ReceiverTest, FrameMustBeCompleteWithinFiveSeconds) {
  const std::string frame = Frame("0#Z$h");
  // Nine bytes have eight gaps: 5100 / 8 is 637 ms, so the frame takes 5096 ms and is too late.
  // With 4900 it takes 8 x 612 = 4896 ms. The gaps stay far below 7000 ms, so it is the limit on
  // the whole frame that strikes.
  wire.Deliver(frame, 0, 5100 / uint32_t(frame.size() - 1));
  EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), -21);
  wire.Advance(10000);
  Lib().link.port.PurgeInput();
  wire.Deliver(frame, 0, 4900 / uint32_t(frame.size() - 1));
  EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), 0);
}

TEST_F(ReceiverTest, ThousandBytesWithoutAnEndOverflow) {
  wire.Deliver("\x1bP" + std::string(1100, 'x'));
  EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), -28);
}

TEST_F(ReceiverTest, PortClosedGivesMinusTen) {
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(response().Receive(kConfirmFlags, false, 7000), -10);
}

TEST_F(ReceiverTest, AlternateFramingNaksBadAnswersAndTriesAgain) {
  wire.Deliver("P", 10);                           // bad first byte
  wire.AnswerNextWrite(Frame("#Z*i0", true), 10);  // the answer to the NAK
  EXPECT_EQ(response().Receive(kAlternateFlags, false, 7000), 0);
  EXPECT_EQ(wire.written, "\x15");

  wire.ClearWritten();
  // Here the number follows the code, so *i and 5 give 0x2A690005. An error frame is a valid
  // answer, so it is reported without a NAK.
  wire.Deliver(Frame("#Z*i5", true), 10);
  EXPECT_EQ(response().Receive(kAlternateFlags, false, 7000), -25);
  EXPECT_EQ(Lib().link.deviceError, 0x2A690005u);
  EXPECT_EQ(wire.written, "");
}

TEST_F(ReceiverTest, AlternateFramingGivesUpAfterTenAttempts) {
  wire.Deliver("P", 10);
  // With the first P this makes ten bad answers. The tenth also gets its NAK before the receiver
  // gives up.
  for (int i = 0; i < 9; ++i) wire.AnswerNextWrite("P", 10);
  EXPECT_EQ(response().Receive(kAlternateFlags, false, 7000), -23);
  EXPECT_EQ(wire.written, std::string(10, '\x15'));

  // A status byte between bad answers restores the full ten attempts.
  wire.ClearWritten();
  wire.Deliver("P", 10);
  // Five bad answers, then a status byte and nine more make fourteen NAKs. Without the reset the
  // receiver would give up at the tenth; with it the good frame comes on the last attempt allowed.
  for (int i = 0; i < 4; ++i) wire.AnswerNextWrite("P", 10);
  wire.AnswerNextWrite(
      "\x41"
      "P",
      10, 1);
  for (int i = 0; i < 8; ++i) wire.AnswerNextWrite("P", 10);
  wire.AnswerNextWrite(Frame("#Z*i0", true), 10);
  EXPECT_EQ(response().Receive(kAlternateFlags, false, 7000), 0);
  EXPECT_EQ(wire.written, std::string(14, '\x15'));
}

TEST_F(ReceiverTest, AlternateTricklingFrameIsRetriedButListeningHasNoLimit) {
  // A frame that stops coming: after 5 s the receiver NAKs and the device sends it again.
  wire.Deliver("\x1bP#Z", 0, 1000);
  wire.AnswerNextWrite(Frame("#Z*i0", true), 10);
  EXPECT_EQ(response().Receive(kAlternateFlags, false, 7000), 0);
  EXPECT_EQ(wire.written, "\x15");

  wire.ClearWritten();
  const std::string message = Frame("#M1\n", true);
  // Ten bytes have nine gaps of 666 ms, 5994 ms in all: over the 5 s limit that applies outside
  // listening.
  wire.Deliver(message, 0, 6000 / uint32_t(message.size() - 1));
  EXPECT_EQ(response().Receive(0xC7, true, 7000), 0);
  EXPECT_EQ(wire.written, "");
  EXPECT_STREQ(response().ReplyCode(), "#M");
  ASSERT_EQ(response().FieldCount(), 1u);
  EXPECT_EQ(response().FieldClass(0), 6);
}

TEST_F(ReceiverTest, AlternateErrorNumberEndsBeforeTheChecksum) {
  // Checksum digits that would pass for more of the number: 96 after "#ZaA0", 85 after "#Z**12".
  struct Case {
    std::string body;
    int result;
    uint32_t deviceError;
  } cases[] = {{"#ZaA0", 0, 0}, {"#Z**12", -25, 0x2A2A000C}};
  // The checksum of #ZaA0 is FF ^ 23 ^ 5A ^ 61 ^ 41 ^ 30 = 96. If the number ran on into it, 0
  // would become 96 and turn a confirmation into an error; likewise 12 would become 1285.
  for (const Case& c : cases) {
    Lib().link.deviceError = 0;
    wire.Deliver(Frame(c.body, true), 10);
    EXPECT_EQ(response().Receive(kAlternateFlags, false, 7000), c.result) << c.body;
    EXPECT_EQ(Lib().link.deviceError, c.deviceError) << c.body;
  }
}

TEST_F(ReceiverTest, ListeningEndsWhenTheLineDies) {
  // A frame whose bytes stop: given up once the line has been silent for longer than the first
  // byte may take, without asking the dialog.
  wire.Deliver("\x1bP*S1\xfe", 10);
  const uint64_t started = wire.Now();
  EXPECT_EQ(response().Receive(0xC7, true, 7000), -21);
  EXPECT_GT(wire.Now() - started, 7000u);
  EXPECT_LT(wire.Now() - started, 7200u);
  EXPECT_EQ(ScriptedDialog::asked, 0);
  EXPECT_EQ(wire.written, "");

  // Shorter gaps are waited out, however long the frame takes in all.
  Lib().link.port.PurgeInput();
  const std::string message = Frame("*X", true);
  // Eight bytes with seven gaps of 6900 ms take more than 48 s, yet no single gap reaches 7000.
  wire.Deliver(message, 10, 6900);
  EXPECT_EQ(response().Receive(0xC7, true, 7000), 0);
  EXPECT_STREQ(response().ReplyCode(), "*X");

  // A line that fails ends the wait with its read error instead of asking again and again.
  ScriptedDialog::answers = {6, 6, 6};
  // Three Yes answers are ready, so a receiver that asked would go on waiting; the unchanged count
  // shows that it didn't ask.
  wire.faults.read = true;
  EXPECT_EQ(response().Receive(0xC7, true, 7000), -6);
  EXPECT_EQ(ScriptedDialog::asked, 0);
}

TEST_F(ReceiverTest, AnyByteStreamStaysInsideTheReceiveBuffer) {
  // Under the address sanitizer this catches any read or write outside RxBuffer.
  std::mt19937 random(12345);
  const std::string pieces[] = {"\x1bP",
                                "\x1b\\",
                                "#Z",
                                ";",
                                "/",
                                "\r",
                                "\xff",
                                "1",
                                "12",
                                "123",
                                "#s",
                                "AB",
                                std::string(1, '\0'),
                                "\x1b",
                                "\\",
                                "\n"};
  for (int round = 0; round < 400; ++round) {
    std::string bytes = "\x1bP";
    const int parts = int(random() % 300);
    for (int i = 0; i < parts; ++i) bytes += pieces[random() % std::size(pieces)];
    // A stream without this final end may never close. The flags below therefore keep the
    // listening value 0xC7 last in their array, where the modulus 3 can't reach it.
    const bool closed = random() % 2;
    if (closed) bytes += "\x1b\\";
    wire.Deliver(bytes);
    // Listening has no time limit, so it only gets frames that end.
    const uint8_t flags =
        std::array<uint8_t, 4>{0x04, 0x06, 0x87, 0xC7}[random() % (closed ? 4 : 3)];
    (void)response().Receive(flags, random() % 2, 100);
    // No result is checked, as random streams can end in many ways; what a round leaves unread is
    // dropped before the next.
    wire.Advance(6000);
    Lib().link.port.PurgeInput();
  }
}

}  // namespace
}  // namespace paragon::testing
