/*
 * Feeds framed replies through the fake wire and checks how they are split into fields and turned
 * into values. A reply must be received before it can be decoded, since Decode works on the fields
 * held by the response object. A list of type bytes then steers it: the low nibble picks what is
 * stored, the high nibble can change the expected separator. Numbers are copied out, while texts
 * become pointers into the held reply. Failures are -41 for a bad number, -42 for a wrong field
 * count and 0xD0000000 for a wrong separator.
 */
#include <cstring>
#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace paragon::testing {
namespace {

class DecoderTest : public ProtocolTest {
 protected:
  // Receives a standard data reply without checksum and decodes it into `out`.
  int Decode(const std::string& data, std::vector<uint8_t> types, void* out) {
    wire.Advance(1000);
    wire.Deliver(Frame("1#X" + data));
    const int r = response().Receive(0x04, true, 7000);
    if (r != 0) return 1000 + r;  // distinguishable from the decoder's own codes
    ReplyDescription d{types.data(), uint32_t(types.size()), out};
    return response().Decode(0x04, &d);
  }
};

TEST_F(DecoderTest, NumbersAndClasses) {
  constexpr int kClass = int32_t(0xD0000000u);
  // Parsing skips a leading space and stops at the first letter, but needs at least one digit. A
  // byte outside 0 to 255 is refused, not cut. CR is the wrong kind of separator for a number,
  // while a byte may end in either ; or /.
  struct Case {
    const char* what;
    std::string data;
    uint8_t type;
    int result;
    int64_t value;  // byte or int32 written
  } cases[] = {
      {"byte 255", "255;", 0x00, 0, 255},
      {"byte 256", "256;", 0x00, -41, 0},
      {"byte -1", "-1;", 0x00, -41, 0},
      {"leading space", " 7;", 0x00, 0, 7},
      {"trailing letters", "12ab;", 0x00, 0, 12},
      {"no number", "ab;", 0x00, -41, 0},
      {"int -5", "-5/", 0x02, 0, -5},
      {"empty int", "/", 0x02, -41, 0},
      {"byte ended by CR", "5\r", 0x00, kClass, 0},
      {"byte ended by slash", "5/", 0x00, 0, 5},
      {"byte closing the frame", "5", 0x00, 0, 5},
      {"int with ; override", "9;", 0x12, 0, 9},
      {"int with ; override ended by CR", "9\r", 0x12, kClass, 0},
      {"closing byte as last field", "4", 0xF0, 0, 4},
  };
  for (const Case& c : cases) {
    // The filler shows whether a one-byte field touches its neighbours.
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(Decode(c.data, {c.type}, out), c.result) << c.what;
    if (c.result != 0) continue;
    // The low nibble decides the size: 0x12 gives 2, an int32, and 0xF0 gives 0, a byte.
    if ((c.type & 0x0F) == 0) {
      EXPECT_EQ(out[0], c.value) << c.what;
      EXPECT_EQ(out[1], 0xAA) << c.what << ": a byte field writes one byte";
    } else {
      int32_t v;
      std::memcpy(&v, out, 4);
      EXPECT_EQ(v, c.value) << c.what;
    }
  }
}

TEST_F(DecoderTest, TextsArePointersIntoTheReplyAndRecordsArePacked) {
#pragma pack(push, 1)
  // Decode writes values back to back, so the record must have no padding: byte at offset 0,
  // number at 1, the first pointer at 5.
  struct Out {
    uint8_t byte;
    int32_t number;
    const char* amount;
    const char* text;
    const char* closing;
  } out{};
#pragma pack(pop)
  ASSERT_EQ(Decode("7;-12/23.00\rAB\rend", {0x00, 0x02, 0x04, 0x06, 0xF6}, &out), 0);
  EXPECT_EQ(out.byte, 7);
  EXPECT_EQ(int32_t{out.number}, -12);  // a copy: the packed member is unaligned
  EXPECT_STREQ(out.amount, "23.00");
  EXPECT_STREQ(out.text, "AB");
  EXPECT_STREQ(out.closing, "end");

  // A type without storage consumes a field and writes nothing.
  uint8_t bytes[2] = {0, 0xAA};
  // The skipped x takes no room, so 5 lands in the first byte.
  ASSERT_EQ(Decode("x/5;", {0x01, 0x00}, bytes), 0);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[1], 0xAA);
}

TEST_F(DecoderTest, FieldCountAndClosingTypes) {
  const char* text = nullptr;
  EXPECT_EQ(Decode("", {}, &text), 0);
  EXPECT_EQ(Decode("a;", {}, &text), -42);
  EXPECT_EQ(Decode("a\rb\r", {0x06}, &text), -42);
  EXPECT_EQ(text, nullptr) << "nothing written on a count mismatch";
  const char* two[2] = {};
  // 0xF6 demands the field that closes the frame, but mid ends in CR with another field after it.
  EXPECT_EQ(Decode("mid\rlast\r", {0xF6, 0x06}, two), int32_t(0xD0000000u));
  EXPECT_EQ(Decode("x;", {0x04}, two), 0) << "an amount accepts any separator";
}

TEST_F(DecoderTest, AlternateFramingComparesOnlyTheLowNibble) {
  // The literal is split so that A and B are not read as part of the \xfe escape.
  wire.Deliver(
      Frame("#T12\t5\xfe"
            "AB\n",
            true));
  // Decode needs the same 0x87 as Receive to judge these separators.
  ASSERT_EQ(response().Receive(0x87, true, 7000), 0);
#pragma pack(push, 1)
  struct {
    int32_t amount;
    uint8_t byte;
    const char* text;
  } out{};
#pragma pack(pop)
  const uint8_t types[] = {0x12, 0x20, 0x06};
  ReplyDescription d{types, 3, &out};
  EXPECT_EQ(response().Decode(0x87, &d), 0);
  EXPECT_EQ(int32_t{out.amount}, 12);
  EXPECT_EQ(out.byte, 5);
  EXPECT_STREQ(out.text, "AB");
  const uint8_t wrong[] = {0x12, 0x06, 0x06};  // a text where a 0xFE-ended byte came
  ReplyDescription bad{wrong, 3, &out};
  EXPECT_EQ(response().Decode(0x87, &bad), int32_t(0xD0000000u));
}

TEST_F(DecoderTest, ReplacedFieldTextShowsThroughDecodedPointers) {
  const char* text = nullptr;
  ASSERT_EQ(Decode("1250\r", {0x06}, &text), 0);
  response().ReplaceFieldText(0, "12.500");
  EXPECT_STREQ(text, "12.500");
  response().ReplaceFieldText(0, "0.001250");
  EXPECT_STREQ(text, "0.001250") << "four characters more than received still fit";
  // Equal addresses prove that the text was changed in place.
  EXPECT_EQ(response().FieldText(0), text);
  // One that would need new storage would leave the decoded pointer dangling: it is refused.
  response().ReplaceFieldText(0, std::string(100, '9').c_str());
  EXPECT_EQ(response().FieldText(0), text);
  EXPECT_STREQ(text, "0.001250");
}

TEST_F(DecoderTest, SplitRefusesAFieldWithoutSeparator) {
  const uint8_t data[] = {'a', ';', 'b', 0};
  // The b is followed by a zero, not a separator, before the storage ends at data + 4.
  EXPECT_EQ(response().SplitWithin(data, 3, data + 4), int32_t(0xD0000000u));
  const uint8_t noEnd[] = {'a', 'b'};
  EXPECT_EQ(response().SplitWithin(noEnd, 2, noEnd + 2), int32_t(0xD0000000u))
      << "the search stops at the end of the storage";
}

}  // namespace
}  // namespace paragon::testing
