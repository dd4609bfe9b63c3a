// RequestFrame::Setup: the descriptor table walked over the caller's packed argument record.
#include <charconv>
#include <cstring>

#include "platform/caller_memory.h"
#include "platform/platform.h"
#include "protocol/request_frame.h"

namespace paragon {
namespace {

static_assert(sizeof(AmountArg) == 2 * sizeof(void*));
static_assert(sizeof(AmountConverter) == sizeof(void*));

// Readability is decided per page; 4096 divides every page size the library runs with.
constexpr uintptr_t kPage = 4096;

// Caller memory is probed before it is read, so that a bad pointer becomes PARAM_ERR_ACCESS
// rather than a crash. Pages found readable are remembered for the rest of one walk: a record,
// its texts and the caller's static data then cost one probe per page, not one per value.
class ReadableMemory {
 public:
  bool Check(const void* address, size_t count) {
    if (count == 0) return true;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    const uintptr_t last = begin + (count - 1);
    if (last < begin) return false;  // wraps around the address space
    for (uintptr_t at = begin; at / kPage <= last / kPage; at = (at / kPage + 1) * kPage) {
      if (!CheckPage(at)) return false;
      if (at / kPage == last / kPage) break;
    }
    return true;
  }

  // Length of a NUL-terminated text; each page is probed before it is scanned.
  bool TextLength(const char* text, size_t* length) {
    uintptr_t at = reinterpret_cast<uintptr_t>(text);
    size_t n = 0;
    for (;;) {
      if (!CheckPage(at)) return false;
      const size_t toPageEnd = size_t(kPage - at % kPage);
      if (const void* nul = std::memchr(text + n, 0, toPageEnd)) {
        *length = size_t(static_cast<const char*>(nul) - text);
        return true;
      }
      n += toPageEnd;
      at += toPageEnd;
      if (at == 0) return false;
    }
  }

 private:
  static constexpr unsigned kRemembered = 8;

  // The page of `at`; the probe reads `at` itself, a byte the walk is about to read anyway (the
  // rest of the page may belong to others, whom a sanitizer would take it amiss to touch).
  bool CheckPage(uintptr_t at) {
    const uintptr_t page = at / kPage;
    for (unsigned i = 0; i < used_; ++i) {
      if (pages_[i] == page) return true;
    }
    if (page == 0 || !platform::CanRead(reinterpret_cast<const void*>(at), 1)) return false;
    pages_[next_] = page;
    next_ = (next_ + 1) % kRemembered;
    if (used_ < kRemembered) ++used_;
    return true;
  }

  uintptr_t pages_[kRemembered] = {};
  unsigned used_ = 0;
  unsigned next_ = 0;
};

// Limits of types 0-1 use only their low byte; all comparisons are unsigned, so a negative
// integer is a large number. A zero minimum means "no minimum", and then a zero maximum means
// "no limit at all".
bool InRange(uint32_t value, uint32_t min, uint32_t max) {
  if (min != 0) return value >= min && value <= max;
  return max == 0 || value <= max;
}

}  // namespace

class Serializer {
 public:
  Serializer(RequestFrame& frame, const uint8_t* args) : frame_(frame), cursor_(args) {}

  // 0, or the failing check's PARAM_ERR_* base (the caller adds the descriptor index).
  int Walk(const ParamDesc& d, bool* leading) {
    const uint8_t type = d.type & 0x0F;
    const uint8_t over = d.type & 0xF0;
    if (type > PT_TEXTS_FF) return PARAGON_OK;  // no slot: cursor and leading run stay as they are
    if (type != PT_BYTE && type != PT_BYTES) *leading = false;
    switch (type) {
      case PT_BYTE: {
        uint8_t value;
        if (!ReadSlot(&value)) return PARAM_ERR_ACCESS;
        if (!InRange(value, uint8_t(d.limitA), uint8_t(d.limitB))) return PARAM_ERR_RANGE;
        AppendNumber(value, over);
        if (*leading) ++frame_.codePosition_;
        return PARAGON_OK;
      }
      case PT_INT: {
        int32_t value;
        if (!ReadSlot(&value)) return PARAM_ERR_ACCESS;
        if (!InRange(uint32_t(value), uint32_t(d.limitA), uint32_t(d.limitB))) {
          return PARAM_ERR_RANGE;
        }
        AppendNumber(value, over | 2);
        return PARAGON_OK;
      }
      case PT_AMOUNT: {
        AmountArg amount;
        if (!ReadSlot(&amount)) return PARAM_ERR_ACCESS;
        return Amount(amount, d, over | 2);
      }
      case PT_TEXT:
      case PT_TEXT_FF: {
        const char* text;
        if (!ReadSlot(&text)) return PARAM_ERR_ACCESS;
        return Text(text, d, over | (type == PT_TEXT ? 6 : 8));
      }
      default:
        return Array(type, d, over, leading);
    }
  }

 private:
  template <typename T>
  bool ReadSlot(T* value) {
    if (!memory_.Check(cursor_, sizeof(T))) return false;
    *value = caller::Load<T>(cursor_);
    cursor_ += sizeof(T);
    return true;
  }

  template <typename T>
  bool ReadItem(uintptr_t base, uint32_t index, T* value) {
    const void* at = reinterpret_cast<const void*>(base + uintptr_t(index) * sizeof(T));
    if (!memory_.Check(at, sizeof(T))) return false;
    *value = caller::Load<T>(at);
    return true;
  }

  // The array kinds: a u32 count and a pointer to `count` items of the single kind.
  int Array(uint8_t type, const ParamDesc& d, uint8_t over, bool* leading) {
    uint32_t count;
    const void* items;
    if (!ReadSlot(&count) || !ReadSlot(&items)) return PARAM_ERR_ACCESS;
    const uintptr_t base = reinterpret_cast<uintptr_t>(items);
    for (uint32_t k = 0; k < count; ++k) {
      switch (type) {
        case PT_BYTES: {
          uint8_t value;
          if (!ReadItem(base, k, &value)) return PARAM_ERR_ACCESS;
          if (!InRange(value, uint8_t(d.limitA), uint8_t(d.limitB))) return PARAM_ERR_RANGE;
          AppendNumber(value, over);
          if (*leading) ++frame_.codePosition_;
          break;
        }
        case PT_INTS: {
          int32_t value;
          if (!ReadItem(base, k, &value)) return PARAM_ERR_ACCESS;
          if (!InRange(uint32_t(value), uint32_t(d.limitA), uint32_t(d.limitB))) {
            return PARAM_ERR_RANGE;
          }
          AppendNumber(value, over | 2);
          break;
        }
        case PT_AMOUNTS: {
          AmountArg amount;
          if (!ReadItem(base, k, &amount)) return PARAM_ERR_ACCESS;
          if (int error = Amount(amount, d, over | 2)) return error;
          break;
        }
        default: {  // PT_TEXTS, PT_TEXTS_FF
          const char* text;
          if (!ReadItem(base, k, &text)) return PARAM_ERR_ACCESS;
          if (int error = Text(text, d, over | (type == PT_TEXTS ? 6 : 8))) return error;
          break;
        }
      }
    }
    return PARAGON_OK;
  }

  template <typename T>
  void AppendNumber(T value, uint8_t typeByte) {
    char text[12];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    frame_.Append(text, size_t(end - text), typeByte);
  }

  int Text(const char* text, const ParamDesc& d, uint8_t typeByte) {
    if (!text) {
      frame_.AppendAbsent(typeByte);
      return PARAGON_OK;
    }
    size_t length;
    if (!memory_.TextLength(text, &length)) return PARAM_ERR_ACCESS;
    if (d.maxLength != 0 && length > d.maxLength) return PARAM_ERR_LENGTH;
    frame_.Append(text, length, typeByte);
    return PARAGON_OK;
  }

  int Amount(const AmountArg& amount, const ParamDesc& d, uint8_t typeByte) {
    if (!amount.source) {
      frame_.AppendAbsent(typeByte);
      return PARAGON_OK;
    }
    const char* text;
    size_t length;
    if (amount.converter) {
      // A foreign converter reads its source itself, out of our sight; only its code address is
      // probed. Our own converter reads four bytes, and those can be probed.
      const bool ours = amount.converter == &AmountToText;
      if (ours ? !memory_.Check(amount.source, sizeof(uint32_t))
               : !memory_.Check(reinterpret_cast<const void*>(amount.converter), 1)) {
        return PARAM_ERR_ACCESS;
      }
      char* buffer = frame_.amountBuffer_;
      (void)amount.converter(amount.source, buffer);
      text = buffer;
      length = strnlen(buffer, RequestFrame::kAmountBufferSize);
    } else {
      text = static_cast<const char*>(amount.source);
      if (!memory_.TextLength(text, &length)) return PARAM_ERR_ACCESS;
    }
    if (d.maxLength != 0 && length > d.maxLength) return PARAM_ERR_LENGTH;

    const uint8_t maxWhole = uint8_t(d.limitA);
    const uint8_t maxFraction = uint8_t(d.limitB);
    if (maxWhole != 0 || maxFraction != 0) {
      size_t whole = 0, fraction = 0;
      bool point = false;
      for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
          point = true;
        } else if (c >= '0' && c <= '9') {
          ++(point ? fraction : whole);
        } else {
          return PARAM_ERR_FORMAT;
        }
      }
      // A zero limit leaves its side of the point unlimited.
      if ((maxFraction != 0 && fraction > maxFraction) || (maxWhole != 0 && whole > maxWhole)) {
        return PARAM_ERR_LENGTH;
      }
    }
    frame_.Append(text, length, typeByte);
    return PARAGON_OK;
  }

  RequestFrame& frame_;
  const uint8_t* cursor_;
  ReadableMemory memory_;
};

int RequestFrame::Setup(uint8_t flags, const char* code, uint32_t tableBytes,
                        const ParamDesc* table, const void* args) {
  flags_ = flags;
  Clear();
  deviceError_ = 0;
  if (!code || code[0] == '\0' || code[1] == '\0' || code[2] != '\0') return PARAGON_ERR_ARGUMENT;
  code_[0] = code[0];
  code_[1] = code[1];
  code_[2] = '\0';

  const uint32_t n = tableBytes / sizeof(ParamDesc);
  if (n == 0) return PARAGON_OK;
  if (!table) return PARAGON_ERR_ARGUMENT;

  Serializer serializer(*this, static_cast<const uint8_t*>(args));
  // One-byte numbers before the first other parameter go before the code, in the standard
  // framing only.
  bool leading = !(flags & frame_flags::kAlternate);
  for (uint32_t i = 0; i < n; ++i) {
    ParamDesc d;
    std::memcpy(&d, &table[i], sizeof d);
    if (int error = serializer.Walk(d, &leading)) return error | int32_t(i);
  }
  return PARAGON_OK;
}

}  // namespace paragon
