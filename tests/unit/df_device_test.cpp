// The convenience layer's connection and device functions on the scripted printer: the frames
// their plain arguments make, their truth values, and what they write back.
#include <cstring>
#include <string>
#include <vector>

#include "command_cases.h"

namespace paragon::testing {
namespace {

using DfDeviceTest = CommandCasesTest;

// The empty braces in each row stand where a second form of the call could go, and the final 1 is
// the expected truth value.
TEST_F(DfDeviceTest, EachFunctionSendsItsCommandAndReportsOne) {
  // Rates are given in hundredths: 500 is sent as 5.00 and 0 as 0.00.
  const uint32_t threeRates[] = {500, 700, 0};
  const uint32_t sevenRates[] = {2300, 800, 500, 0, 100, 200, 300};
  // Some arguments never reach the frame: the 99 of DfSetHdr and the first argument of DfOpak have
  // no place in it. DfLogin and DfLogout take the short id first but send the long one first.
  // DfDSPDep(250) goes out as 6$d2.50/ with a checksum, unlike the plain text of DfDSP.
  ExpectSent({
      {"DfFeed", [] { return DfFeed(3); }, Request("3#l"), {}, 1},
      {"DfFeed low byte", [] { return DfFeed(261); }, Request("5#l"), {}, 1},
      {"DfSetHdr", [] { return DfSetHdr(99, "FIRMA"); }, Request("0$fFIRMA\xff"), {}, 1},
      {"DfSetPTU three",
       [&] { return DfSetPTU(3, threeRates); },
       Request("3$p5.00/7.00/0.00/"),
       {},
       1},
      {"DfSetPTU seven",
       [&] { return DfSetPTU(7, sevenRates); },
       Request("7$p23.00/8.00/5.00/0.00/1.00/2.00/3.00/"),
       {},
       1},
      {"DfLogin",
       [] { return DfLogin(0, "JK", "Jan Kowalski"); },
       Request("0#pJan Kowalski\rJK\r"),
       {},
       1},
      {"DfLogout",
       [] { return DfLogout(0, "JK", "Jan Kowalski"); },
       Request("0#qJan Kowalski\rJK\r"),
       {},
       1},
      {"DfSetCk",
       [] { return DfSetCk(24, 5, 23, 14, 30, 0); },
       Request("24;5;23;14;30;0$c"),
       {},
       1},
      {"DfDSP",
       [] { return DfDSP(1, "Szuflada otwarta"); },
       Request("1$dSzuflada otwarta\r", false),
       {},
       1},
      {"DfClearDSP", [] { return DfClearDSP(); }, Request("2$d\r", false), {}, 1},
      {"DfDSPDep", [] { return DfDSPDep(250); }, Request("6$d2.50/"), {}, 1},
      {"DfSErMStd", [] { return DfSErMStd(2); }, Request("2#e"), {}, 1},
      {"DfOpak", [] { return DfOpak(0, "KARTON"); }, Request("#wKARTON\r"), {}, 1},
      {"DfStoCsh", [] { return DfStoCsh(199); }, Request("#z1.99/"), {}, 1},
      {"DfStoCsh nothing", [] { return DfStoCsh(0); }, Request("#z0.00/"), {}, 1},
  });
}

TEST_F(DfDeviceTest, RefusedArgumentsGiveZeroAndSendNothing) {
  // Eight real entries, so a count of 8 is refused for the count itself and not for a lack of
  // data. 263 is 256 + 7 and would pass as 7 if it were cut to its low byte; it is refused, so
  // DfSetPTU checks the full number, while DfFeed(261) is sent as 5.
  const uint32_t rates[8] = {2300, 800, 500, 0, 0, 0, 0, 0};
  const std::string longText(21, 'x');
  // Valid targets for the other outputs, which leaves the single null pointer as the only reason
  // for the refusal.
  uint16_t clock[6] = {};
  char buffer[16];
  ExpectRefused({
      {"DfFeed 21", [] { return DfFeed(21); }, 0},
      {"DfSetPTU no rate", [&] { return DfSetPTU(0, rates); }, 0},
      {"DfSetPTU eight", [&] { return DfSetPTU(8, rates); }, 0},
      {"DfSetPTU 263", [&] { return DfSetPTU(263, rates); }, 0},
      {"DfSetPTU negative", [&] { return DfSetPTU(-1, rates); }, 0},
      {"DfSetPTU without rates", [] { return DfSetPTU(1, nullptr); }, 0},
      {"DfSetCk month 13", [] { return DfSetCk(24, 13, 1, 0, 0, 0); }, 0},
      {"DfSErMStd 4", [] { return DfSErMStd(4); }, 0},
      {"DfOpak 21 bytes", [&] { return DfOpak(0, longText.c_str()); }, 0},
      // Nine digits before the point do not fit the ten characters of the field.
      {"DfStoCsh 10000000.00", [] { return DfStoCsh(1000000000); }, 0},
      {"DfSendMDOn", [] { return DfSendMDOn(); }, 0},
      {"DfSendMDOff", [] { return DfSendMDOff(); }, 0},
      {"DfSendCk null output",
       [&] { return DfSendCk(&clock[0], &clock[1], nullptr, &clock[3], &clock[4], &clock[5]); }, 0},
      {"DfIdRq null output", [&] { return DfIdRq(buffer, nullptr); }, 0},
  });
}

TEST_F(DfDeviceTest, ClockAndIdentityAreWrittenOnlyOnSuccess) {
  // All bits set beforehand, so a value that filled only the low byte would show: 24 must give
  // 0x0018, not 0xFF18.
  std::vector<uint16_t> clock(6, 0xFFFF);
  auto readClock = [&] {
    return DfSendCk(&clock[0], &clock[1], &clock[2], &clock[3], &clock[4], &clock[5]);
  };
  // Queued before the call because the script answers the next write. The reply carries its data
  // in the frame itself.
  wire.AnswerNextWrite(Frame("1#c24;5;23;14;30;15"), 20);
  EXPECT_EQ(readClock(), 1);
  EXPECT_EQ(FirstFrame(), Request("0#c", false));
  EXPECT_EQ(clock, (std::vector<uint16_t>{24, 5, 23, 14, 30, 15})) << "widened, high byte 0";

  // Refilled because the successful read has overwritten it; now unchanged filler proves that a
  // failed read stores nothing, not even the three fields that did arrive.
  std::fill(clock.begin(), clock.end(), 0xFFFF);
  wire.AnswerNextWrite(Frame("1#c24;5;23"), 20);  // three fields of six
  EXPECT_EQ(readClock(), 0);
  EXPECT_EQ(clock, std::vector<uint16_t>(6, 0xFFFF));

  char name[16], version[16];
  // The filler makes the written terminator and any untouched bytes visible.
  std::memset(name, 'x', sizeof name);
  std::memset(version, 'x', sizeof version);
  wire.AnswerNextWrite(Frame("1#vVIRTUAL/2.01"), 20);
  EXPECT_EQ(DfIdRq(name, version), 1);
  // The explicit length takes in the terminating zero: VIRTUAL has 7 characters, so 8 bytes are
  // compared.
  EXPECT_EQ(std::string(name, 8), std::string("VIRTUAL\0", 8));
  EXPECT_EQ(std::string(version, 5), std::string("2.01\0", 5));

  std::memset(name, 'x', sizeof name);
  std::memset(version, 'x', sizeof version);
  // A third field breaks the expected count, so neither buffer may be touched although the first
  // two fields are the same as before.
  wire.AnswerNextWrite(Frame("1#vVIRTUAL/2.01/X"), 20);
  EXPECT_EQ(DfIdRq(name, version), 0);
  EXPECT_EQ(std::string(name, sizeof name), std::string(sizeof name, 'x'));
  EXPECT_EQ(std::string(version, sizeof version), std::string(sizeof version, 'x'));
}

TEST_F(DfDeviceTest, ErrorModeWithDetailsReportsWhatThePrinterRefused) {
  // The mode is both input and output: it goes in as the error mode and comes back as an error
  // number. Only the printer's own refusal fills the details, 7#Z#e giving 7, # and e. A failed
  // confirmation and a refused argument leave them all zero, so the truth value is needed to tell
  // these from success.
  struct Case {
    const char* name;
    uint8_t mode;
    std::vector<std::string> answers;  // to the frame and the ENQ after it
    int32_t result;
    uint8_t number;
    char command1, command2;
    bool sent;
  } cases[] = {
      {"accepted", 3, {Frame("0#Z#e"), "\x64"}, 1, 0, 0, 0, true},
      {"refused by the printer", 2, {Frame("7#Z#e")}, 0, 7, '#', 'e', true},
      {"not confirmed", 3, {Frame("0#Z#e"), "\x60"}, 0, 0, 0, 0, true},
      {"out of range", 4, {}, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // FirstFrame looks at the oldest write since this call, so a frame of the case before must not
    // remain.
    wire.ClearWritten();
    for (const std::string& a : c.answers) wire.AnswerNextWrite(a, 20);
    // A copy, because the function overwrites it; the expected frame below is therefore built from
    // c.mode.
    uint8_t mode = c.mode;
    // Nonzero start values prove that the zeros are written and not left over.
    char command1 = 'x', command2 = 'x';
    EXPECT_EQ(DfSErMExt(&mode, &command1, &command2), c.result);
    EXPECT_EQ(mode, c.number);
    EXPECT_EQ(command1, c.command1);
    EXPECT_EQ(command2, c.command2);
    EXPECT_EQ(FirstFrame(), c.sent ? Request(std::to_string(c.mode) + "#e") : "");
  }
}

// DfConnect on a closed port: each case scripts the answers to "#e", its ENQ, CAN, the cancel
// "$e" and its ENQ.
TEST_F(DfDeviceTest, ConnectOpensSetsErrorModeResetsAndCancels) {
  const std::string errorMode = Request("3#e"), cancel = Request("0$e");
  // An empty answer keeps the place of a write that gets no reply, here CAN; without it the answer
  // meant for the cancel would go to CAN. A refused error mode gets no ENQ, so that script is one
  // entry shorter. The refusal does not stop the connection: the result follows the confirmation
  // of the cancel. Port 257 is 256 + 1 and opens COM1.
  struct Case {
    const char* name;
    int32_t port;
    std::vector<std::string> answers;
    int32_t result;
    std::vector<std::string> writes;
  } cases[] = {
      {"connected",
       257,
       {Frame("0#Z#e"), "\x64", "", Frame("0#Z$e"), "\x64"},
       1,
       {errorMode, "\x05", "\x18", cancel, "\x05"}},
      {"error mode refused, cancel confirmed",
       1,
       {Frame("4#Z#e"), "", Frame("0#Z$e"), "\x64"},
       1,
       {errorMode, "\x18", cancel, "\x05"}},
      {"cancel not confirmed",
       1,
       {Frame("0#Z#e"), "\x64", "", Frame("0#Z$e"), "\x60"},
       0,
       {errorMode, "\x05", "\x18", cancel, "\x05"}},
      {"nobody answers", 1, {}, 0, {errorMode, "\x18", cancel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)Port_Close();  // open after the case before
    // Comes after the close so that the list compared below holds only what DfConnect writes.
    wire.ClearWritten();
    // The whole exchange happens inside one call, so every answer has to be queued beforehand.
    for (const std::string& a : c.answers) wire.AnswerNextWrite(a, 20);
    EXPECT_EQ(DfConnect(c.port), c.result);
    EXPECT_EQ(wire.openedName, "COM1") << "the low byte of the number";
    EXPECT_EQ(wire.baud, 9600u);
    // Comparing the full list checks the order of the steps and also that no further write
    // follows.
    EXPECT_EQ(wire.writes, c.writes);
    EXPECT_EQ(port().IsOpen(), c.result == 1) << "closed whenever it fails";
  }
}

TEST_F(DfDeviceTest, ConnectThatCannotOpenLeavesThePortClosed) {
  // The port has to be closed first, or the call would fail for being open already and not for the
  // fault set next.
  ASSERT_EQ(Port_Close(), 0);
  wire.faults.open = true;
  EXPECT_EQ(DfConnect(3), 0);
  EXPECT_FALSE(port().IsOpen());
  // Opening works again, so the next failure can only come from the port being in use.
  wire.faults.open = false;
  // A port already open is not opened twice: the call fails and closes it.
  ASSERT_EQ(Port_Open("COM2", 9600), 0);
  EXPECT_EQ(DfConnect(1), 0);
  EXPECT_FALSE(port().IsOpen());
  // Neither attempt got as far as sending a byte.
  EXPECT_TRUE(wire.written.empty());
}

}  // namespace
}  // namespace paragon::testing
