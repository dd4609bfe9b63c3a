// RequestFrame::Setup: descriptor checks, formatting, leading parameters and guarded reads.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/link.h"
#include "record_builder.h"

namespace paragon::testing {
namespace {

// A table walked over a record: the Setup result and the fields it appended (see Fields()).
struct SerializerCase {
  // The table and the record must agree slot by slot, as the record carries no type information of
  // its own. Fields lists what was appended before success or the first error.
  const char* what;
  std::vector<ParamDesc> table;
  Record record;
  int expected;
  const char* fields;
};

class SerializerTest : public ::testing::Test {
 protected:
  int Run(uint8_t flags, std::initializer_list<ParamDesc> table, const Record& record,
          const char* code = "#x") {
    const std::vector<ParamDesc> t(table);
    // The table's length is passed in bytes, not in descriptors. The record is a packed run of
    // slots, read in table order.
    return frame.Setup(flags, code, uint32_t(t.size() * sizeof(ParamDesc)), t.data(),
                       record.bytes.data());
  }
  // "text:type" per field, "-" for an absent one (whose length must be -1).
  std::string Fields() const {
    std::string out;
    char type[8];
    for (uint32_t i = 0; i < frame.FieldCount(); ++i) {
      const int32_t length = frame.FieldLength(i);
      if (length == -1) {
        EXPECT_TRUE(frame.FieldText(i).empty());
      } else {
        EXPECT_EQ(size_t(length), frame.FieldText(i).size()) << "field " << i;
      }
      std::snprintf(type, sizeof type, ":%02X", frame.FieldType(i));
      // A byte 1 followed by the text A gives "1:00,A:06". The marks differ for an absent field
      // and an empty one: "-:08" against ":08".
      out += (out.empty() ? "" : ",") + (length == -1 ? "-" : frame.FieldText(i)) + type;
    }
    return out;
  }
  Link link;
  // The frame is a part of the link, so tests can watch the link's deviceError change while they
  // call Setup.
  RequestFrame& frame = link.request;
};

// Limits 0 and 0 switch the check off, which is how -5 passes. Otherwise values compare as
// unsigned: under 0..100, -5 counts as 4294967291 and is over the maximum. With the minimum -10,
// or 4294967286, 0 is too small and -10 itself is over 10.
TEST_F(SerializerTest, RangeChecksCompareUnsignedWithTheZeroMinimumRule) {
  struct Case {
    ParamDesc desc;
    int32_t value;      // the low byte for the byte types
    const char* field;  // nullptr: refused with PARAM_ERR_RANGE
  } cases[] = {
      {D(PT_BYTE, 0, 1, 12), 1, "1"},
      {D(PT_BYTE, 0, 1, 12), 12, "12"},
      {D(PT_BYTE, 0, 1, 12), 0, nullptr},
      {D(PT_BYTE, 0, 1, 12), 13, nullptr},
      {D(PT_BYTE), 0, "0"},
      {D(PT_BYTE), 255, "255"},
      {D(PT_BYTE, 0, 0, 4), 4, "4"},
      {D(PT_BYTE, 0, 0, 4), 5, nullptr},
      // Only the low byte of the limits counts for bytes.
      {D(PT_BYTE, 0, 0x101, 0x10C), 13, nullptr},
      {D(PT_BYTE, 0, 0, 0x100), 255, "255"},
      {D(PT_INT), -5, "-5"},
      {D(PT_INT), INT32_MIN, "-2147483648"},
      {D(PT_INT, 0, 0, 100), 100, "100"},
      {D(PT_INT, 0, 0, 100), 101, nullptr},
      {D(PT_INT, 0, 0, 100), -5, nullptr},
      {D(PT_INT, 0, 0, 0x100), 256, "256"},
      {D(PT_INT, 0, 5, INT32_MAX), 4, nullptr},
      {D(PT_INT, 0, 5, INT32_MAX), 5, "5"},
      {D(PT_INT, 0, 5, INT32_MAX), -1, nullptr},
      // A negative minimum is a huge unsigned one: nothing passes.
      {D(PT_INT, 0, -10, 10), 0, nullptr},
      {D(PT_INT, 0, -10, 10), -10, nullptr},
  };
  for (const Case& c : cases) {
    Record r;
    r.Byte(0);  // the checked descriptor is number 1
    // The slot's width must follow the descriptor's type, one byte or four. A wrong width would
    // shift everything read after it.
    if (c.desc.type == PT_BYTE)
      r.Byte(uint8_t(c.value));
    else
      r.Int(c.value);
    const std::string where = "type " + std::to_string(c.desc.type) + " limits " +
                              std::to_string(c.desc.limitA) + ".." + std::to_string(c.desc.limitB) +
                              " value " + std::to_string(c.value);
    // The leading byte descriptor gives the checked one index 1, so that the index in the error
    // code can be told from a plain zero.
    const int result = Run(0x05, {D(PT_BYTE), c.desc}, r);
    if (c.field) {
      EXPECT_EQ(result, 0) << where;
      EXPECT_EQ(frame.FieldText(1), c.field) << where;
    } else {
      // An error code combines the kind of error with the index of the descriptor that caused it.
      EXPECT_EQ(result, PARAM_ERR_RANGE | 1) << where;
    }
  }
}

// The second descriptor value is the longest text allowed, and 0 means no limit, so 300 characters
// pass. A null text is appended as an absent field and is no error.
TEST_F(SerializerTest, TextLengthsAndAbsentTexts) {
  const std::string long300(300, 'x');
  struct Case {
    ParamDesc desc;
    const char* text;
    int expected;
    const char* fields;
  } cases[] = {
      {D(PT_TEXT, 3), "abc", 0, "abc:06"},    {D(PT_TEXT, 3), "abcd", PARAM_ERR_LENGTH, ""},
      {D(PT_TEXT_FF, 1), "", 0, ":08"},       {D(PT_TEXT_FF, 1), nullptr, 0, "-:08"},
      {D(PT_TEXT | 0x20, 1), "A", 0, "A:26"}, {D(PT_TEXT), long300.c_str(), 0, nullptr},
  };
  for (const Case& c : cases) {
    Record r;
    r.Ptr(c.text);
    EXPECT_EQ(Run(0x05, {c.desc}, r), c.expected) << (c.text ? c.text : "(null)");
    if (c.fields) {
      EXPECT_EQ(Fields(), c.fields) << (c.text ? c.text : "(null)");
    }
  }
  // The frame still holds the last row's field, so the 300-character row has to stay last in the
  // table.
  EXPECT_EQ(frame.FieldText(0), long300);
}

// Counts the converter's runs, to show when it is not called. It is shared by the tests, so a test
// that relies on it resets it first.
int ConverterCalls = 0;
// Copies the source text unchanged, so that a converted amount can be compared with the same text
// given directly. The result 7 shows that a converter's return value has no effect.
int PARAGON_CDECL WriteText(const void* source, char* buffer) {
  ++ConverterCalls;
  std::strcpy(buffer, static_cast<const char*>(source));
  return 7;  // ignored
}

TEST_F(SerializerTest, AmountLengthDigitsAndFormat) {
  // The three numbers are the longest text, the most digits before the point and the most after
  // it. 1234567890.1234567 keeps to 10 and 10 digits but has 18 characters, so the limit of 16
  // refuses it.
  const ParamDesc quantity = D(PT_AMOUNT | 0x30, 16, 10, 10);
  // The length counts the point too: 12345678.9 has 10 characters and just fits, while 12345678.90
  // has 11.
  const ParamDesc money = D(PT_AMOUNT, 10, 8, 2);
  struct Case {
    ParamDesc desc;
    const char* text;
    int expected;
  } cases[] = {
      {money, "1.5", 0},
      {money, "", 0},
      {money, "12.", 0},
      {money, ".5", 0},
      {money, "12345678.9", 0},
      {money, "1.234", PARAM_ERR_LENGTH},
      {money, "123456789", PARAM_ERR_LENGTH},
      {money, "12345678.90", PARAM_ERR_LENGTH},  // meets the digits, not maxLength
      {money, "1.2.3", PARAM_ERR_FORMAT},
      {money, "-1.00", PARAM_ERR_FORMAT},
      {money, "1,50", PARAM_ERR_FORMAT},
      {money, " 1", PARAM_ERR_FORMAT},
      {money, "123456789x", PARAM_ERR_FORMAT},  // a bad character outranks the digit count
      {quantity, "1234567890.1234567", PARAM_ERR_LENGTH},
      {quantity, "0.001", 0},
      {D(PT_AMOUNT, 16, 0, 0), "abc", 0},  // no digit limits: no character check
      {D(PT_AMOUNT, 16, 0, 0), "12345678901234567", PARAM_ERR_LENGTH},
      {D(PT_AMOUNT, 0, 0x100, 0x100), "x.y.z", 0},  // low bytes 0: no check
      {D(PT_AMOUNT, 0, 0x102, 0), "123", PARAM_ERR_LENGTH},
      {D(PT_AMOUNT, 0, 0, 2), "123456.12", 0},  // zero limit before the point: any count
      {D(PT_AMOUNT, 0, 0, 2), "1.123", PARAM_ERR_LENGTH},
      {D(PT_AMOUNT, 0, 3, 0), "123.12345", 0},
  };
  for (const Case& c : cases) {
    // Each text is tried as given and through a converter, since both ways must pass the same
    // checks.
    for (bool converted : {false, true}) {
      Record r;
      r.Byte(1);
      if (converted)
        r.Amount(WriteText, c.text);
      else
        r.Amount(nullptr, c.text);
      const std::string where = std::string(c.text) + (converted ? " (converted)" : "");
      // The amount is descriptor 1, so errors carry that index. Success stays a plain 0.
      EXPECT_EQ(Run(0x05, {D(PT_BYTE), c.desc}, r), c.expected == 0 ? 0 : c.expected | 1) << where;
      if (c.expected == 0) {
        char type[4];
        // The field keeps the descriptor's high four bits and gets 2 as its low ones, the type
        // integers have as well. A quantity with 0x30 therefore shows as 32.
        std::snprintf(type, sizeof type, "%02X", (c.desc.type & 0xF0) | 2);
        EXPECT_EQ(Fields(), "1:00," + std::string(c.text) + ":" + type) << where;
      }
    }
  }
}

TEST_F(SerializerTest, AmountSourcesAndTheLibraryConverter) {
  const uint32_t price = 250, big = 12345;
  // The earlier amount test has raised the counter if it ran before this one.
  ConverterCalls = 0;
  Record r;
  // The source is a count of hundredths: 250 becomes 2.50 and 12345 becomes 123.45. A null source
  // makes the field absent, with or without a converter.
  r.Amount(AmountToText, &price)
      .Amount(WriteText, nullptr)  // absent: the converter is not called
      .Amount(nullptr, nullptr)
      .Amount(AmountToText, &big);
  const ParamDesc amount = D(PT_AMOUNT, 10, 8, 2);
  EXPECT_EQ(Run(0x05, {amount, amount, amount, amount}, r), 0);
  EXPECT_EQ(Fields(), "2.50:02,-:02,-:02,123.45:02");
  EXPECT_EQ(ConverterCalls, 0);
  // The converted text is checked like a given one: 123.45 has six bytes.
  EXPECT_EQ(Run(0x05, {amount, D(PT_AMOUNT, 5, 2, 2)},
                Record().Amount(AmountToText, &price).Amount(AmountToText, &big)),
            PARAM_ERR_LENGTH | 1);
}

// The last two digits are the hundredths, padded with zeros: 7 gives 0.07. The largest value shows
// that the number is read as unsigned; as a signed one it would be -1.
TEST_F(SerializerTest, AmountToTextWritesHundredthsUnsigned) {
  struct Case {
    uint32_t value;
    const char* text;
  } cases[] = {{0, "0.00"},
               {7, "0.07"},
               {5, "0.05"},
               {100, "1.00"},
               {250, "2.50"},
               {123456, "1234.56"},
               {UINT32_MAX, "42949672.95"}};
  for (const Case& c : cases) {
    char buffer[RequestFrame::kAmountBufferSize];
    // Filling the buffer first makes a missing terminating zero visible, as the comparison would
    // run on into the z characters.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(AmountToText(&c.value, buffer), 0);
    EXPECT_STREQ(buffer, c.text);
  }
}

// An array slot is a count followed by a pointer. Each item is checked against the one descriptor
// and becomes a field of its own. An error names the descriptor, not the item, and the items
// before it stay in the frame.
TEST_F(SerializerTest, ArraysAppendOneFieldPerItemAndFailWithTheDescriptorIndex) {
  const uint8_t bytes[] = {1, 2, 99};
  const int32_t ints[] = {-1, 5};
  // The middle text is absent, not an error. It still takes its place among the fields, as "-".
  const char* texts[] = {"ab", nullptr, "abcdef"};
  // The second amount has two points, so the array fails after its first item has been appended.
  const AmountArg amounts[] = {{nullptr, "1.00"}, {nullptr, "1.2.3"}};
  const SerializerCase cases[] = {
      {"bytes",
       {D(PT_INT), D(PT_BYTES, 0, 0, 100)},
       Record().Int(4).Array(3, bytes),
       0,
       "4:02,1:00,2:00,99:00"},
      {"third byte over its maximum",
       {D(PT_INT), D(PT_BYTES, 0, 0, 10)},
       Record().Int(4).Array(3, bytes),
       PARAM_ERR_RANGE | 1,
       "4:02,1:00,2:00"},
      {"ints", {D(PT_INTS | 0x30)}, Record().Array(2, ints), 0, "-1:32,5:32"},
      {"negative int under a maximum",
       {D(PT_BYTE), D(PT_INTS, 0, 0, 9)},
       Record().Byte(0).Array(2, ints),
       PARAM_ERR_RANGE | 1,
       "0:00"},
      {"texts",
       {D(PT_TEXTS), D(PT_TEXTS_FF)},
       Record().Array(2, texts).Array(1, texts + 2),
       0,
       "ab:06,-:06,abcdef:08"},
      {"third text too long",
       {D(PT_BYTE), D(PT_BYTE), D(PT_TEXTS, 5)},
       Record().Byte(0).Byte(0).Array(3, texts),
       PARAM_ERR_LENGTH | 2,
       "0:00,0:00,ab:06,-:06"},
      {"second amount malformed",
       {D(PT_BYTE), D(PT_BYTE), D(PT_BYTE), D(PT_AMOUNTS, 10, 8, 2)},
       Record().Byte(0).Byte(0).Byte(0).Array(2, amounts),
       PARAM_ERR_FORMAT | 3,
       "0:00,0:00,0:00,1.00:02"},
      {"count 0 reads no array",
       {D(PT_BYTES), D(PT_TEXTS), D(PT_BYTE)},
       Record().Array(0, nullptr).Array(0, reinterpret_cast<void*>(8)).Byte(3),
       0,
       "3:00"},
      // The index counts the skipped descriptors too.
      {"after slotless descriptors",
       {D(0x0A), D(0xFF), D(PT_BYTE, 0, 1, 2)},
       Record().Byte(3),
       PARAM_ERR_RANGE | 2,
       ""},
  };
  for (const SerializerCase& c : cases) {
    // A descriptor takes ten bytes, so the number of descriptors times ten is the table's size.
    EXPECT_EQ(frame.Setup(0x05, "#x", uint32_t(c.table.size() * 10), c.table.data(),
                          c.record.bytes.data()),
              c.expected)
        << c.what;
    EXPECT_EQ(Fields(), c.fields) << c.what;
  }
}

// In the standard framing, bytes at the start of the table go before the command code, and the
// code position is their number. Each item of a byte array counts: two items and one byte give 3.
// The first integer or text ends the run, and bytes after it follow the code.
TEST_F(SerializerTest, LeadingParametersInBothFramings) {
  const uint8_t two[] = {4, 5};
  struct Case {
    const char* what;
    std::vector<ParamDesc> table;
    Record record;
    uint32_t standard;  // code position under flags 0x05; always 0 under 0x87
    const char* fields;
  } cases[] = {
      {"three bytes then a text",
       {D(PT_BYTE), D(PT_BYTE), D(PT_BYTE), D(PT_TEXT)},
       Record().Byte(1).Byte(0).Byte(2).Ptr("A"),
       3,
       "1:00,0:00,2:00,A:06"},
      {"byte array items count",
       {D(PT_BYTES), D(PT_BYTE)},
       Record().Array(2, two).Byte(6),
       3,
       "4:00,5:00,6:00"},
      {"empty byte array",
       {D(PT_BYTE), D(PT_BYTES), D(PT_TEXT)},
       Record().Byte(1).Array(0, two).Ptr("A"),
       1,
       "1:00,A:06"},
      {"slotless descriptors keep the run",
       {D(PT_BYTE), D(0x0C), D(PT_BYTE | 0x20)},
       Record().Byte(1).Byte(2),
       2,
       "1:00,2:20"},
      {"a byte after an int follows the code",
       {D(PT_BYTE), D(PT_INT), D(PT_BYTE)},
       Record().Byte(1).Int(2).Byte(3),
       1,
       "1:00,2:02,3:00"},
      {"an absent text ends the run too",
       {D(PT_TEXT), D(PT_BYTE)},
       Record().Ptr(nullptr).Byte(1),
       0,
       "-:06,1:00"},
  };
  for (const Case& c : cases) {
    // Flags 0x87 select the framing where the code comes first, so the position is 0 while the
    // fields stay the same.
    for (uint8_t flags : {uint8_t(0x05), uint8_t(0x87)}) {
      EXPECT_EQ(frame.Setup(flags, "$h", uint32_t(c.table.size() * 10), c.table.data(),
                            c.record.bytes.data()),
                0)
          << c.what;
      EXPECT_EQ(frame.CodePosition(), flags == 0x05 ? c.standard : 0u) << c.what;
      EXPECT_EQ(Fields(), c.fields) << c.what;
    }
  }
}

TEST_F(SerializerTest, CodeAndTableChecksStartFromAnEmptyCommand) {
  const char* text = "a long enough text to live outside the string object";
  const Record filled = Record().Byte(9).Ptr(text);
  // Filling the frame before each check shows that Setup clears the old command itself. On an
  // empty frame the zero counts below would prove nothing.
  auto fill = [&] { ASSERT_EQ(Run(0x05, {D(PT_BYTE), D(PT_TEXT)}, filled), 0); };

  // A code must have exactly two characters. A null, empty, shorter or longer one is refused.
  for (const char* code : {static_cast<const char*>(nullptr), "", "A", "ABC"}) {
    fill();
    // An old device error is planted here, because Setup must clear it even when it then refuses
    // the code.
    link.deviceError = 0x24680019;
    EXPECT_EQ(frame.Setup(0x87, code, 0, nullptr, nullptr), -1) << (code ? code : "(null)");
    EXPECT_EQ(frame.FieldCount(), 0u);
    EXPECT_EQ(frame.CodePosition(), 0u);
    EXPECT_EQ(frame.Flags(), 0x87);
    EXPECT_EQ(link.deviceError, 0u);
  }
  // Fewer than ten table bytes: the code alone, table and record untouched.
  for (uint32_t bytes : {0u, 9u}) {
    fill();
    // Address 8 cannot be read, so success shows that the record was not touched.
    EXPECT_EQ(frame.Setup(0x04, "#s", bytes, nullptr, reinterpret_cast<void*>(8)), 0);
    EXPECT_STREQ(frame.Code(), "#s");
    EXPECT_EQ(frame.FieldCount(), 0u);
  }
  // Ten bytes announce one descriptor, so the null table is now an error. It is a plain -1, not an
  // access error with an index.
  EXPECT_EQ(frame.Setup(0x04, "#s", 10, nullptr, nullptr), -1);
  // A remainder of the table size is ignored: 25 bytes are two descriptors.
  const ParamDesc three[] = {D(PT_BYTE), D(PT_BYTE), D(PT_BYTE, 0, 1, 1)};
  // 29 bytes hold two whole descriptors, and the remaining nine are dropped.
  EXPECT_EQ(frame.Setup(0x05, "#x", 29, three, Record().Byte(7).Byte(8).Byte(9).bytes.data()), 0);
  EXPECT_EQ(Fields(), "7:00,8:00");
  // Fields are replaced, not appended to, when a command follows a longer one.
  fill();
  EXPECT_EQ(Run(0x05, {D(PT_TEXT)}, Record().Ptr("b")), 0);
  EXPECT_EQ(Fields(), "b:06");
}

// Two pages: the first readable, the second not.
class GuardedPage {
 public:
#ifdef _WIN32
  GuardedPage() : size_(4096) {
    void* p = VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_NE(p, nullptr);
    base_ = static_cast<uint8_t*>(p);
    DWORD old;
    // Both pages are committed first and the second is then locked, so the first byte past base_ +
    // size_ faults. VirtualProtect needs somewhere to store the old protection and fails without
    // it.
    EXPECT_TRUE(VirtualProtect(base_ + size_, size_, PAGE_NOACCESS, &old));
  }
  ~GuardedPage() {
    // MEM_RELEASE frees the whole reservation, and it demands size 0 and the address that
    // VirtualAlloc returned.
    VirtualFree(base_, 0, MEM_RELEASE);
  }
#else
  // The page size is asked for, because mprotect takes just page-aligned addresses and pages are
  // not 4096 bytes on every system.
  GuardedPage() : size_(size_t(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    EXPECT_NE(p, MAP_FAILED);
    base_ = static_cast<uint8_t*>(p);
    EXPECT_EQ(mprotect(base_ + size_, size_, PROT_NONE), 0);
  }
  ~GuardedPage() {
    // The length has to cover both pages, the locked one included.
    munmap(base_, 2 * size_);
  }
#endif
  // The last `n` readable bytes, followed directly by the guard.
  uint8_t* Tail(size_t n) {
    // Data placed here ends exactly at the guard, so reading a single byte too many faults.
    return base_ + size_ - n;
  }
  const void* Unreadable() const {
    return base_ + size_;
  }

 private:
  size_t size_;
  uint8_t* base_;
};

// A bad pointer at any depth must come back as an error code, not crash the process: in the
// record, inside an array, in a text's tail or within a converter.
TEST_F(SerializerTest, UnreadableMemoryGivesAccessErrorWithTheDescriptorIndex) {
  GuardedPage page;
  const void* bad = page.Unreadable();
  // Three x characters with no terminating zero fill the last readable bytes, so looking for the
  // end of the text runs into the guard.
  const char* unterminated = reinterpret_cast<const char*>(page.Tail(3));
  std::memset(page.Tail(3), 'x', 3);
  const char* texts[] = {"ok", static_cast<const char*>(bad)};
  const uint32_t hundredths = 100;

  // Here expected holds just the descriptor index; the access error is added in the loop. In the
  // converter row the function address itself is unreadable. In the row after it, the fault
  // happens inside AmountToText while it reads its source.
  const SerializerCase cases[] = {
      {"text pointer", {D(PT_BYTE), D(PT_TEXT)}, Record().Byte(1).Ptr(bad), 1, "1:00"},
      {"text running into the guard", {D(PT_TEXT_FF)}, Record().Ptr(unterminated), 0, ""},
      {"byte array",
       {D(PT_INT), D(PT_BYTE), D(PT_BYTES)},
       Record().Int(1).Byte(2).Array(1, bad),
       2,
       "1:02,2:00"},
      {"int array", {D(PT_INTS)}, Record().Array(2, bad), 0, ""},
      {"text in a text array", {D(PT_TEXTS)}, Record().Array(2, texts), 0, "ok:06"},
      {"amount text", {D(PT_AMOUNT)}, Record().Amount(nullptr, bad), 0, ""},
      {"amount array", {D(PT_INT), D(PT_AMOUNTS)}, Record().Int(0).Array(1, bad), 1, "0:02"},
      {"converter",
       {D(PT_AMOUNT)},
       Record().Amount(reinterpret_cast<AmountConverter>(const_cast<void*>(bad)), &hundredths),
       0,
       ""},
      {"source of the library converter",
       {D(PT_AMOUNT)},
       Record().Amount(AmountToText, bad),
       0,
       ""},
  };
  for (const SerializerCase& c : cases) {
    EXPECT_EQ(frame.Setup(0x05, "#x", uint32_t(c.table.size() * 10), c.table.data(),
                          c.record.bytes.data()),
              PARAM_ERR_ACCESS | c.expected)
        << c.what;
    // Fields read before the fault remain: the text array keeps "ok", its first item, although the
    // second pointer is bad.
    EXPECT_EQ(Fields(), c.fields) << c.what;
  }
}

TEST_F(SerializerTest, UnreadableRecordGivesAccessError) {
  GuardedPage page;
  // The record's first five bytes are readable; the int slot of descriptor 2 crosses the guard.
  const Record r = Record().Byte(1).Byte(2).Int(3);
  // The record has six bytes, two single ones and an integer. Five are copied, so three bytes of
  // the integer are readable and the fourth lies behind the guard.
  std::memcpy(page.Tail(5), r.bytes.data(), 5);
  const ParamDesc table[] = {D(PT_BYTE), D(PT_BYTE), D(PT_INT)};
  // The two bytes before the integer are still appended, and the index 2 names the slot that could
  // not be read in full.
  EXPECT_EQ(frame.Setup(0x05, "#x", 30, table, page.Tail(5)), PARAM_ERR_ACCESS | 2);
  EXPECT_EQ(Fields(), "1:00,2:00");
  EXPECT_EQ(frame.Setup(0x05, "#x", 30, table, page.Unreadable()), PARAM_ERR_ACCESS | 0);
  // A null record is treated like any other unreadable address and fails at the first descriptor
  // that needs a slot.
  EXPECT_EQ(frame.Setup(0x05, "#x", 30, table, nullptr), PARAM_ERR_ACCESS | 0);
  // Slotless descriptors read nothing, so a missing record does not matter.
  const ParamDesc slotless[] = {D(0x0A), D(0x3F)};
  EXPECT_EQ(frame.Setup(0x05, "#x", 20, slotless, nullptr), 0);
  // A freed mapping is as unreadable as a protected one.
#ifdef _WIN32
  void* freed = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(freed, nullptr);
  ASSERT_TRUE(VirtualFree(freed, 0, MEM_RELEASE));
#else
  void* freed = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(freed, MAP_FAILED);
  ASSERT_EQ(munmap(freed, 4096), 0);
#endif
  // The table passed starts at its third entry, the integer. The index counts from the table
  // given, so it is 0 here and not 2.
  EXPECT_EQ(frame.Setup(0x05, "#x", 10, table + 2, freed), PARAM_ERR_ACCESS | 0);
}

}  // namespace
}  // namespace paragon::testing
