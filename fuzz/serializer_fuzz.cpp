// Random descriptor tables over random argument records, in both framings, into the serializer
// and the frame builder. The records point at texts, amounts and arrays on the heap, on a
// read-only page, on an unreadable page, and at texts and arrays that run into one; the record
// itself may run into an unreadable page. Besides what the sanitizers catch, the serializer must
// refuse exactly the first descriptor whose memory cannot be read (PARAM_ERR_ACCESS with its
// index), give only documented results, produce one field per value, and build a frame that is
// well formed, with a correct checksum, within its capacity. Broken promises trap.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "paragon/paragon.h"
#include "protocol/checksum.h"
#include "protocol/link.h"

namespace {

using paragon::ParamDesc;
using enum paragon::ParamType;

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

// Seven pages: three writable ones, each followed by an unreadable one, and a read-only one
// holding a text and an amount. The writable pages' ends hold what runs into the unreadable
// page after them: texts without their NUL [0], the first item of an array [2], the record [4].
struct Pages {
  static constexpr int kTextEdge = 1, kArrayEdge = 3, kRecordEdge = 5, kReadOnly = 6;
  size_t size = size_t(sysconf(_SC_PAGESIZE));
  char* base = nullptr;
  Pages() {
    void* p = mmap(nullptr, 7 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Require(p != MAP_FAILED);
    base = static_cast<char*>(p);
    std::memcpy(Page(kReadOnly), "12.50", 6);
    const uint32_t hundredths = 1250;
    std::memcpy(Page(kReadOnly) + 16, &hundredths, sizeof hundredths);
    for (int n : {kTextEdge, kArrayEdge, kRecordEdge}) {
      Require(mprotect(Page(n), size, PROT_NONE) == 0);
    }
    Require(mprotect(Page(kReadOnly), size, PROT_READ) == 0);
  }
  char* Page(int n) const { return base + n * size; }
  const char* ReadOnlyText() const { return Page(kReadOnly); }
  const void* ReadOnlyHundredths() const { return Page(kReadOnly) + 16; }
  const char* Unreadable() const { return Page(kTextEdge) + 8; }
  // `bytes` placed so that they end where the unreadable page `edge` begins. Texts are put
  // there without a NUL, so any text that an earlier call put there still runs into it.
  const char* AtEdge(int edge, const void* bytes, size_t count) const {
    char* at = Page(edge) - count;
    std::memcpy(at, bytes, count);
    return at;
  }
};

const Pages& TheCages() {
  static const Pages pages;
  return pages;
}

// Reads the input front to back; past its end, zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
  }
  std::string Text() {
    const size_t n = Byte() % 24;
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(1 + Byte() % 255);  // no NUL inside
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

// Builds one argument record and remembers which descriptor is the first whose memory cannot be
// read, and how many fields the table makes.
class RecordBuilder {
 public:
  explicit RecordBuilder(Input& in) : in_(in) {}

  std::vector<uint8_t> record;
  std::vector<size_t> slotEnds;  // where each descriptor's slot ends in the record
  std::vector<bool> bad;         // per descriptor: memory it reads cannot be read
  size_t fields = 0;             // fields produced when every value passes

  void Add(const ParamDesc& d) {
    bool unreadable = false;
    switch (d.type & 0x0F) {
      case PT_BYTE:
        Put(in_.Byte());
        ++fields;
        break;
      case PT_INT:
        Put(in_.Word());
        ++fields;
        break;
      case PT_AMOUNT:
        Put(Amount(&unreadable));
        ++fields;
        break;
      case PT_TEXT:
      case PT_TEXT_FF:
        Put(Text(&unreadable));
        ++fields;
        break;
      case PT_BYTES:
      case PT_INTS:
      case PT_AMOUNTS:
      case PT_TEXTS:
      case PT_TEXTS_FF:
        Array(d.type & 0x0F, &unreadable);
        break;
      default:
        break;  // no slot
    }
    slotEnds.push_back(record.size());
    bad.push_back(unreadable);
  }

 private:
  template <typename T>
  void Put(const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    record.insert(record.end(), p, p + sizeof value);
  }

  const char* Text(bool* unreadable) {
    switch (in_.Byte() % 6) {
      case 0:
        return nullptr;
      case 1:
        return TheCages().ReadOnlyText();
      case 2:
        *unreadable = true;
        return TheCages().Unreadable();
      case 3: {  // no NUL before the unreadable page
        const std::string s = in_.Text() + "X";
        *unreadable = true;
        return TheCages().AtEdge(Pages::kTextEdge, s.data(), s.size());
      }
      default:
        return texts_.emplace_back(in_.Text()).c_str();
    }
  }

  AmountArg Amount(bool* unreadable) {
    switch (in_.Byte() % 5) {
      case 0:
        return {nullptr, nullptr};
      case 1:
        return {&paragon::AmountToText, TheCages().ReadOnlyHundredths()};
      case 2:
        *unreadable = true;
        return {&paragon::AmountToText, TheCages().Unreadable()};
      case 3: {
        uint32_t& v = numbers_.emplace_back(in_.Word());
        return {&paragon::AmountToText, &v};
      }
      default:
        return {nullptr, Text(unreadable)};
    }
  }

  // A u32 count and a pointer to that many items: on the heap, unreadable, or running into the
  // unreadable page after the first item.
  void Array(uint8_t type, bool* unreadable) {
    const uint32_t count = in_.Byte() % 6;
    std::vector<uint8_t> items;
    auto item = [&items](const auto& value) {
      const auto* p = reinterpret_cast<const uint8_t*>(&value);
      items.insert(items.end(), p, p + sizeof value);
    };
    size_t itemSize = 0;
    for (uint32_t k = 0; k < count; ++k) {
      switch (type) {
        case PT_BYTES:
          item(in_.Byte());
          itemSize = 1;
          break;
        case PT_INTS:
          item(in_.Word());
          itemSize = 4;
          break;
        case PT_AMOUNTS:
          item(Amount(unreadable));
          itemSize = sizeof(AmountArg);
          break;
        default:
          item(Text(unreadable));
          itemSize = sizeof(const char*);
          break;
      }
    }
    fields += count;
    const void* at = nullptr;
    switch (count == 0 ? 0 : in_.Byte() % 4) {
      case 0:
        at = arrays_.emplace_back(std::move(items)).data();
        break;
      case 1:
        *unreadable = true;
        at = TheCages().Unreadable();
        break;
      case 2:  // only the first item before the unreadable page; one such array per record
        if (!arrayAtEdge_) {
          arrayAtEdge_ = true;
          *unreadable = *unreadable || count > 1;
          at = TheCages().AtEdge(Pages::kArrayEdge, items.data(), itemSize);
          break;
        }
        at = arrays_.emplace_back(std::move(items)).data();
        break;
      default:
        at = arrays_.emplace_back(std::move(items)).data();
        break;
    }
    Put(count);
    Put(at);
  }

  Input& in_;
  std::deque<std::string> texts_;
  std::deque<uint32_t> numbers_;
  std::deque<std::vector<uint8_t>> arrays_;
  bool arrayAtEdge_ = false;
};

bool Documented(int result, uint32_t descriptors) {
  if (result == PARAGON_OK || result == PARAGON_ERR_ARGUMENT) return true;
  const uint32_t family = uint32_t(result) & 0xF0000000u;
  const uint32_t index = uint32_t(result) & 0x0FFFFFFFu;
  return index < descriptors &&
         (family == uint32_t(PARAM_ERR_ACCESS) || family == uint32_t(PARAM_ERR_FORMAT) ||
          family == uint32_t(PARAM_ERR_RANGE) || family == uint32_t(PARAM_ERR_LENGTH));
}

// ESC 'P' ... [two checksum digits] ESC '\', the code where the framing puts it.
void CheckFrame(const uint8_t* frame, uint32_t length, uint8_t flags, const char* code) {
  Require(length >= 6 && frame[0] == 0x1B && frame[1] == 'P');
  Require(frame[length - 2] == 0x1B && frame[length - 1] == '\\');
  if (flags & 0x80) Require(frame[2] == uint8_t(code[0]) && frame[3] == uint8_t(code[1]));
  if (flags & 0x01) {
    const uint8_t sum = paragon::FrameChecksum(frame + 2, frame + length - 4);
    Require(frame[length - 4] == uint8_t(paragon::kChecksumDigits[sum >> 4]));
    Require(frame[length - 3] == uint8_t(paragon::kChecksumDigits[sum & 15]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  static constexpr uint8_t kFlags[] = {0x04, 0x05, 0x06, 0x87, 0xC7, 0x85};
  const uint8_t flags = kFlags[in.Byte() % sizeof kFlags];
  const uint32_t n = 1 + in.Byte() % 12;
  std::vector<ParamDesc> table(n);
  for (ParamDesc& d : table) {
    d.type = in.Byte();
    d.maxLength = in.Byte();
    d.limitA = int32_t(in.Byte() % 4 == 0 ? in.Word() : in.Byte() % 16);
    d.limitB = int32_t(in.Byte() % 4 == 0 ? in.Word() : in.Byte() % 16);
  }
  RecordBuilder builder(in);
  for (const ParamDesc& d : table) builder.Add(d);

  // The record at the end of its page, cut short by up to its whole length: what is cut lies on
  // the unreadable page.
  const Pages& pages = TheCages();
  const size_t cut = builder.record.empty() ? 0 : in.Byte() % (builder.record.size() + 1);
  const size_t kept = builder.record.size() - cut;
  char* recordAt = pages.Page(Pages::kRecordEdge) - kept;
  if (kept > 0) std::memcpy(recordAt, builder.record.data(), kept);
  uint32_t firstBad = n;
  for (uint32_t i = 0; i < n && firstBad == n; ++i) {
    const size_t slotStart = i == 0 ? 0 : builder.slotEnds[i - 1];
    const bool slotCut = builder.slotEnds[i] > kept && builder.slotEnds[i] > slotStart;
    if (slotCut || builder.bad[i]) firstBad = i;
  }

  paragon::Link link;
  const int result =
      link.request.Setup(flags, "#t", uint32_t(n * sizeof(ParamDesc)), table.data(), recordAt);
  Require(Documented(result, n));
  const uint32_t index = uint32_t(result) & 0x0FFFFFFFu;
  if (result == PARAGON_OK) {
    Require(firstBad == n);  // nothing unreadable went unnoticed
    Require(link.request.FieldCount() == builder.fields);
  } else if ((uint32_t(result) & 0xF0000000u) == uint32_t(PARAM_ERR_ACCESS)) {
    Require(index == firstBad);  // refused exactly where the memory fails
  } else {
    Require(index <= firstBad);  // a check failed before any unreadable memory was reached
  }
  if (result != PARAGON_OK) return 0;

  static uint8_t frame[paragon::RequestFrame::kCapacity + 1];
  uint32_t length = 0;
  const int built = link.request.Build(paragon::RequestFrame::kCapacity, frame, &length);
  Require(built == PARAGON_OK || built == PARAGON_ERR_FRAME_TOO_LONG);
  if (built == PARAGON_OK) {
    Require(length <= paragon::RequestFrame::kCapacity);
    CheckFrame(frame, length, flags, "#t");
  }
  return 0;
}
