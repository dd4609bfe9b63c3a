// The device on the line: control bytes, status bytes, frame assembly, checksums, and how
// acceptance and refusal are answered in each error mode.
#include "device_fixture.h"

namespace vprinter::testing {
namespace {

using DeviceLineTest = DeviceTest;

TEST_F(DeviceLineTest, StatusBytesFollowTheLastCommandAndTheReceipt) {
  EXPECT_EQ(Enq(), 0x64) << "power-on: last command counts as accepted";
  EXPECT_EQ(Send("\x10"), "\x70");
  EXPECT_EQ(Send(std::string("\x07\x18\x06\x15", 4)), "") << "BEL, CAN, ACK, NAK get no answer";

  EXPECT_EQ(Cmd("1$h"), Confirm("$h"));
  EXPECT_EQ(Enq(), 0x6C) << "bit 3: a receipt is open";
  EXPECT_EQ(Cmd("1;0$lX\r1\rZ/1.00/1.00/0/"), Confirm("$l", 18));
  EXPECT_EQ(Enq(), 0x68) << "bit 2 drops after a refusal";
  EXPECT_EQ(Enq(), 0x68) << "asking again does not change it";
  EXPECT_EQ(Cmd("0$e"), Confirm("$e"));
  EXPECT_EQ(Enq(), 0x64);

  s.printerFlags = 5;
  EXPECT_EQ(Send("\x10"), "\x75");
}

TEST_F(DeviceLineTest, FramesAreAssembledAcrossReadsAndStrayBytesIgnored) {
  const std::string frame = Frame("3#l");
  std::string got = Send("xyz\x1B");
  got += Send(frame.substr(1, 3));
  got += Send(frame.substr(4));
  EXPECT_EQ(got, Confirm("#l"));
  // An ENQ right behind a frame is answered after the frame's answer.
  EXPECT_EQ(Send(Frame("2#l") + "\x05"), Confirm("#l") + "\x64");
  // Inside a frame every byte is data; a frame abandoned half-way is forgotten once the line has
  // been quiet for five seconds, and a new ESC 'P' starts over at once.
  Send("\x1BP1$h");
  now += 4000;
  EXPECT_EQ(Send("\x05"), "");
  now += 6000;
  EXPECT_EQ(Send("\x05"), "\x64");
  Send("\x1BP1$h");
  EXPECT_EQ(Send(Frame("3#l")), Confirm("#l"));
  EXPECT_FALSE(s.receipt);
}

TEST_F(DeviceLineTest, RequestChecksumIsVerifiedWhereTheCommandCarriesOne) {
  std::string bad = Frame("1$h");
  bad[bad.size() - 3] ^= 1;  // last checksum digit
  EXPECT_EQ(Send(bad), Confirm("$h", 2));
  EXPECT_FALSE(s.receipt) << "a frame with a bad checksum is not executed";
  EXPECT_EQ(Ask("1$h"), Confirm("$h", 2)) << "missing checksum";
  EXPECT_EQ(Send(Frame("1$h").replace(5, 2, "8g")), Confirm("$h", 2)) << "not hexadecimal";
  // Lower-case digits are still hexadecimal.
  ASSERT_EQ(Sum("10#l"), 0xB1);
  EXPECT_EQ(Send("\x1BP10#lb1\x1B\\"), Confirm("#l"));

  // Requests sent without a checksum: the display, the clock, the status.
  EXPECT_EQ(Ask("2$dHELLO\r"), Confirm("$d"));
  EXPECT_EQ(ParseReply(Ask("0#c"), false).code, "#c");
  EXPECT_EQ(Cmd("0#c"), Confirm("#c", 3)) << "digits where none belong are extra fields";
}

TEST_F(DeviceLineTest, UnknownCommandIsAnsweredWithNumberZeroButNotAccepted) {
  EXPECT_EQ(Cmd("1#%"), Confirm("#%"));
  EXPECT_EQ(Enq() & 4, 0);
  EXPECT_EQ(LastError(), 0);
}

TEST_F(DeviceLineTest, ErrorModeDecidesWhetherTheRefusalNumberIsInTheAnswer) {
  struct Case {
    int mode;
    int numberInAnswer;
    bool onDisplay;
  };
  for (const Case& c :
       {Case{0, 0, false}, Case{1, 0, true}, Case{2, 21, true}, Case{3, 21, false}}) {
    SCOPED_TRACE(c.mode);
    Device d;
    EXPECT_EQ(Bytes(d.Receive(Frame(std::to_string(c.mode) + "#e"), 0)), Confirm("#e"));
    EXPECT_EQ(Bytes(d.Receive(Frame(SaleLine(1, "CHLEB", "1", 'A', "2.50", "2.50")), 0)),
              Confirm("$l", c.numberInAnswer));
    EXPECT_EQ(Bytes(d.Receive("\x05", 0)), "\x60");
    EXPECT_EQ(ParseReply(Bytes(d.Receive(Frame("0#n", false), 0)), false).fields.at(0), "21");
    EXPECT_EQ(d.state().display.find("21") != std::string::npos, c.onDisplay);
  }
  EXPECT_EQ(Cmd("4#e"), Confirm("#e", 4));
  EXPECT_EQ(s.errorMode, 3);
}

TEST_F(DeviceLineTest, LastErrorIsThatOfTheLastCommandBeforeTheQuestion) {
  Cmd("1;0$lX\r1\rA/1.00/1.00/");
  EXPECT_EQ(LastError(), 21);
  EXPECT_EQ(LastError(), 21) << "asking does not clear it";
  Cmd("2#l");
  EXPECT_EQ(LastError(), 0);
}

TEST_F(DeviceLineTest, WrongNumberOfParametersIsError3) {
  for (const char* body : {"1;2#l", "#l", "1;0;1;0;0$c", "1;0$h\rA\rB\r", "0$lX\r1\rA/1/1/"}) {
    SCOPED_TRACE(body);
    const std::string code = std::string(body).substr(std::string(body).find_first_of("#$"), 2);
    EXPECT_EQ(Cmd(body), Confirm(code, 3));
  }
}

}  // namespace
}  // namespace vprinter::testing
