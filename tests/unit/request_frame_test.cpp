// RequestFrame::Build and RequestFrame::Send: frame bytes, separators, checksum, limit, sending.
#include "protocol/link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/wire.h"
#include "port_fixture.h"
#include "record_builder.h"

namespace paragon::testing {
namespace {

using fake::Hex;
using fake::ToHex;

// Input for one Setup call. The record must hold one value per table entry, in table order and of
// matching type, because the table describes the raw bytes.
struct Command {
  uint8_t flags;
  const char* code;
  std::vector<ParamDesc> table;
  Record record;
};

// Setup takes the table's size in bytes, not entries; the tests that call it directly pass 10 for
// a single descriptor. An empty table gives size 0, and its data pointer may then be null.
int SetUpCommand(RequestFrame& frame, const Command& c) {
  return frame.Setup(c.flags, c.code, uint32_t(c.table.size() * sizeof(ParamDesc)), c.table.data(),
                     c.record.bytes.data());
}

// The frame's bytes as hex, or "error N".
std::string Built(const RequestFrame& frame, uint32_t capacity = RequestFrame::kCapacity) {
  // The buffer keeps its full size even when a smaller capacity is passed. The fill makes a byte
  // that Build counts but doesn't write show up as AA.
  std::vector<uint8_t> buffer(RequestFrame::kCapacity, 0xAA);
  uint32_t length = 0;
  const int result = frame.Build(capacity, buffer.data(), &length);
  if (result != 0) return "error " + std::to_string(result);
  return ToHex(std::string_view(reinterpret_cast<const char*>(buffer.data()), length));
}

// In standard framing the byte fields at the start of the table go before the code, and the last
// of them loses its separator: 1, 0, 2 with $h gives 31 3B 30 3B 32 24 68. A field of another type
// ends that run, so a later byte follows the code and keeps its separator. Flag 0x80 selects the
// alternate framing, where the code comes first.
TEST(RequestFrameBuild, FramesByteForByte) {
  struct Case {
    const char* what;
    Command command;
    const char* hex;
  } cases[] = {
      {"one parameter", {0x05, "#l", {D(PT_BYTE)}, Record().Byte(3)}, "1B 50 33 23 6C 38 33 1B 5C"},
      {"alternate text",
       {0x87, "*i", {D(PT_TEXT)}, Record().Text("AB")},
       "1B 50 2A 69 41 42 0A 42 35 1B 5C"},
      {"alternate decimals lose their point",
       {0x87, "#v", {D(PT_AMOUNT), D(PT_AMOUNT)}, Record().Amount("23.00").Amount("8.00")},
       "1B 50 23 76 32 33 30 30 09 38 30 30 09 39 33 1B 5C"},
      {"no fields", {0x04, "#s", {}, Record()}, "1B 50 23 73 1B 5C"},
      {"three leading parameters",
       {0x05,
        "$h",
        {D(PT_BYTE), D(PT_BYTE), D(PT_BYTE), D(PT_TEXT), D(PT_TEXT)},
        Record().Byte(1).Byte(0).Byte(2).Text("A").Text("B")},
       "1B 50 31 3B 30 3B 32 24 68 41 0D 42 0D 38 33 1B 5C"},
      {"no checksum",
       {0x04,
        "$h",
        {D(PT_BYTE), D(PT_BYTE), D(PT_BYTE), D(PT_TEXT), D(PT_TEXT)},
        Record().Byte(1).Byte(0).Byte(2).Text("A").Text("B")},
       "1B 50 31 3B 30 3B 32 24 68 41 0D 42 0D 1B 5C"},
      {"text first: code first",
       {0x04, "#t", {D(PT_TEXT), D(PT_BYTE)}, Record().Text("X").Byte(5)},
       "1B 50 23 74 58 0D 35 3B 1B 5C"},
      {"omitted text leaves no trace",
       {0x04,
        "#t",
        {D(PT_TEXT), D(PT_TEXT), D(PT_TEXT)},
        Record().Text("A").Text(nullptr).Text("B")},
       "1B 50 23 74 41 0D 42 0D 1B 5C"},
      {"empty text keeps its separator",
       {0x04, "#t", {D(PT_TEXT), D(PT_TEXT)}, Record().Text("").Text("B")},
       "1B 50 23 74 0D 42 0D 1B 5C"},
      {"a byte after an int follows the code",
       {0x04, "#q", {D(PT_BYTE), D(PT_INT), D(PT_BYTE)}, Record().Byte(7).Int(9).Byte(1)},
       "1B 50 37 23 71 39 2F 31 3B 1B 5C"},
      {"alternate: no leading parameters",
       {0x84, "#q", {D(PT_BYTE), D(PT_INT), D(PT_BYTE)}, Record().Byte(7).Int(9).Byte(1)},
       "1B 50 23 71 37 FE 39 09 31 FE 1B 5C"},
      {"alternate 0.50 and 7",
       {0x84, "#v", {D(PT_AMOUNT), D(PT_INT)}, Record().Amount("0.50").Int(7)},
       "1B 50 23 76 30 35 30 09 37 09 1B 5C"},
      // Only the first point, and only of type byte 2 exactly: overridden fields keep theirs.
      {"alternate point removal",
       {0x84,
        "#v",
        {D(PT_AMOUNT), D(PT_AMOUNT | 0x30), D(PT_TEXT | 0x20)},
        Record().Amount("1.2.3").Amount("1.5").Text("2.5")},
       "1B 50 23 76 31 32 2E 33 09 31 2E 35 0A 32 2E 35 09 1B 5C"},
      {"standard framing keeps points",
       {0x04, "#v", {D(PT_AMOUNT)}, Record().Amount("0.50")},
       "1B 50 23 76 30 2E 35 30 2F 1B 5C"},
      {"override on a leading parameter",
       {0x04, "#c", {D(PT_BYTE | 0x30), D(PT_BYTE)}, Record().Byte(1).Byte(2)},
       "1B 50 31 0D 32 23 63 1B 5C"},
  };
  for (const Case& c : cases) {
    Link link;
    RequestFrame& frame = link.request;
    ASSERT_EQ(SetUpCommand(frame, c.command), 0) << c.what;
    EXPECT_EQ(Built(frame), c.hex) << c.what;
  }
}

TEST(RequestFrameBuild, SeparatorsByClassInBothFramings) {
  // The high four bits of a type override its usual separator: 0x10 to 0x50 give 3B, 2F, 0D, FF
  // and 00 in turn. The last field shows this on an integer, whose usual 2F becomes 3B.
  const Command command{
      0x04,
      "#c",
      {D(PT_TEXT | 0x10), D(PT_TEXT | 0x20), D(PT_TEXT | 0x30), D(PT_TEXT | 0x40),
       D(PT_TEXT | 0x50), D(PT_TEXT_FF), D(PT_TEXT), D(PT_INT | 0x10)},
      Record().Text("a").Text("b").Text("c").Text("d").Text("e").Text("f").Text("g").Int(1)};
  Link link;
  RequestFrame& frame = link.request;
  ASSERT_EQ(SetUpCommand(frame, command), 0);
  EXPECT_EQ(Built(frame), "1B 50 23 63 61 3B 62 2F 63 0D 64 FF 65 00 66 FF 67 0D 31 3B 1B 5C");
  // Same table and values, so the framing flag alone changes the bytes: 3B becomes FE, 2F becomes
  // 09 and 0D becomes 0A, while FF and 00 stay.
  Command alternate = command;
  alternate.flags = 0x84;
  ASSERT_EQ(SetUpCommand(frame, alternate), 0);
  EXPECT_EQ(Built(frame), "1B 50 23 63 61 FE 62 09 63 0A 64 FF 65 00 66 FF 67 0A 31 FE 1B 5C");
}

TEST(RequestFrameBuild, CapacityCountsDecimalsAtFullLengthAndWritesNothingOver) {
  // ESC P, code, TAB, ESC \ and a decimal text: 6 + length bytes as counted.
  std::string text = "1." + std::string(2040, '5');  // 2042 bytes: counted 2049, sent 2048
  Link link;
  RequestFrame& frame = link.request;
  const ParamDesc amount = D(PT_AMOUNT);
  ASSERT_EQ(frame.Setup(0x84, "#v", 10, &amount, Record().Amount(text.c_str()).bytes.data()), 0);
  std::vector<uint8_t> buffer(RequestFrame::kCapacity, 0xAA);
  uint32_t length = 77;
  // The limit is checked with the decimal point still counted: 7 + 2042 = 2049 is over 2048,
  // although the frame without the point would just fit.
  EXPECT_EQ(frame.Build(RequestFrame::kCapacity, buffer.data(), &length), -29);
  EXPECT_EQ(length, 77u);
  EXPECT_EQ(buffer, std::vector<uint8_t>(RequestFrame::kCapacity, 0xAA));

  // One digit fewer counts as 2048 and passes; the point is then dropped, so 2047 bytes come out.
  // With a capacity of 2047 the same frame is refused, since the count of 2048 decides.
  text.pop_back();
  ASSERT_EQ(frame.Setup(0x84, "#v", 10, &amount, Record().Amount(text.c_str()).bytes.data()), 0);
  EXPECT_EQ(frame.Build(RequestFrame::kCapacity, buffer.data(), &length), 0);
  EXPECT_EQ(length, 2047u);
  EXPECT_EQ(Built(frame, 2047), "error -29");
}

// An in-memory log file that refuses every write from the n-th on.
class MemoryFile : public platform::OutputFile {
 public:
  // The string isn't owned and must outlive the file. A failFrom of 0 turns failures off.
  MemoryFile(std::string* text, int failFrom) : text_(text), failFrom_(failFrom) {}
  bool Write(const void* data, size_t count) override {
    // With failFrom 4, three writes succeed; the fourth and later ones are refused without adding
    // text.
    if (failFrom_ > 0 && ++writes_ >= failFrom_) return false;
    text_->append(static_cast<const char*>(data), count);
    return true;
  }

 private:
  std::string* text_;
  int failFrom_;
  int writes_ = 0;
};

class RequestFrameSend : public OpenPortTest {
 protected:
  void StartLog(int failFrom = 0) {
    ASSERT_EQ(port().Log().Start(std::make_unique<MemoryFile>(&log, failFrom)), 0);
  }
  void SetUpOneParameter() {
    ASSERT_EQ(SetUpCommand(Lib().link.request, {0x05, "#l", {D(PT_BYTE)}, Record().Byte(3)}), 0);
  }
  // A command of one text field: ESC P, code, text, CR, ESC \ make text + 7 bytes.
  void SetUpFrameOf(size_t bytes) {
    // Needs at least 7 bytes, or the unsigned subtraction wraps. 2048 gives 2041 letters, kept in
    // the fixture for comparison with the written bytes.
    text = std::string(bytes - 7, 'x');
    const ParamDesc desc = D(PT_TEXT);
    ASSERT_EQ(Lib().link.request.Setup(0x04, "#t", 10, &desc, Record().Text(text.c_str()).bytes.data()),
              0);
  }
  std::string log;
  std::string text;
};

TEST_F(RequestFrameSend, PurgesWritesAndFlushesTheLogLine) {
  StartLog();
  SetUpOneParameter();
  wire.Deliver("stale");
  // Arrives in reply to the write, so a purge after the write would lose it. Two bytes left
  // pending thus prove the order: with no purge there would be seven.
  wire.AnswerNextWrite("ok");
  const int purges = wire.purgeInputCount;
  EXPECT_EQ(Lib().link.request.Send(), 0);
  EXPECT_EQ(ToHex(wire.written), "1B 50 33 23 6C 38 33 1B 5C");
  EXPECT_EQ(wire.purgeInputCount, purges + 1);
  EXPECT_EQ(wire.PendingInbound(), 2u) << "stale input purged before the write, the answer kept";
  // The nine bytes are a partial line: only the flush puts them in the file.
  EXPECT_NE(log.find("1B 50 33 23 6C 38 33 1B 5C "), std::string::npos) << log;
  // A resend rebuilds the identical frame.
  EXPECT_EQ(Lib().link.request.Send(), 0);
  EXPECT_EQ(ToHex(wire.writes.at(1)), ToHex(wire.writes.at(0)));
}

TEST_F(RequestFrameSend, FrameOfExactly2048BytesIsSentOneMoreIsRefused) {
  SetUpFrameOf(2048);
  EXPECT_EQ(Lib().link.request.Send(), 0);
  EXPECT_EQ(wire.written, Hex("1B 50 23 74") + text + Hex("0D 1B 5C"));

  // Over the limit nothing is purged or written, yet the pending log line is still flushed.
  wire.ClearWritten();
  StartLog();
  wire.Deliver("AB");
  uint8_t buf[2];
  uint32_t got = 0;
  ASSERT_EQ(port().Read(2, &got, buf), 0);
  // Proves that the two bytes read are still held back as a partial line; otherwise finding them
  // after Send would say nothing about its flush.
  ASSERT_EQ(log.find("41 42 "), std::string::npos);
  SetUpFrameOf(2049);
  const int purges = wire.purgeInputCount;
  EXPECT_EQ(Lib().link.request.Send(), -29);
  EXPECT_TRUE(wire.writes.empty());
  EXPECT_EQ(wire.purgeInputCount, purges);
  EXPECT_NE(log.find("41 42 "), std::string::npos) << log;
}

TEST_F(RequestFrameSend, FailuresOfPortWriteAndLog) {
  SetUpOneParameter();
  wire.faults.write = true;
  EXPECT_EQ(Lib().link.request.Send(), -8);
  wire.faults.write = false;
  // The write's own log record succeeds (three writes: "\n", header, "\n"); the flush fails.
  StartLog(4);
  // The result -7 doesn't mean that nothing was sent: the write comes before the flush, so a
  // caller that sends again repeats the command.
  EXPECT_EQ(Lib().link.request.Send(), -7);
  EXPECT_EQ(ToHex(wire.written), "1B 50 33 23 6C 38 33 1B 5C") << "the frame went out";
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(Lib().link.request.Send(), -10);
}

}  // namespace
}  // namespace paragon::testing
