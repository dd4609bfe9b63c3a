// The frame bytes of the prepared command, and sending them.
#include "protocol/request_frame.h"

#include <charconv>
#include <cstring>

#include "platform/caller_memory.h"
#include "protocol/checksum.h"

namespace paragon {
namespace {

constexpr uint8_t kEsc = 0x1B;

uint8_t Separator(uint8_t type, bool alternate) {
  switch (FieldClass(type)) {
    case 0:
      return alternate ? 0xFE : ';';
    case 2:
      return alternate ? '\t' : '/';
    case 6:
      return alternate ? '\n' : '\r';
    case 8:
      return 0xFF;
    default:
      return 0x00;
  }
}

}  // namespace

void RequestFrame::Clear() {
  count_ = 0;
  codePosition_ = 0;
}

void RequestFrame::Append(const char* text, size_t length, uint8_t type) {
  if (count_ < texts_.size()) {
    texts_[count_].assign(text, length);
    types_[count_] = type;
    lengths_[count_] = int32_t(length);
  } else {
    texts_.emplace_back(text, length);
    types_.push_back(type);
    lengths_.push_back(int32_t(length));
  }
  ++count_;
}

void RequestFrame::AppendAbsent(uint8_t type) {
  Append("", 0, type);
  lengths_[count_ - 1] = -1;
}

int RequestFrame::Build(uint32_t capacity, uint8_t* target, uint32_t* length) const {
  if (!target || !length) return PARAGON_ERR_ARGUMENT;
  const bool alternate = flags_ & frame_flags::kAlternate;
  const bool checksum = flags_ & frame_flags::kRequestChecksum;
  // Fields before the code; the alternate framing always puts the code first.
  const uint32_t leading = alternate ? 0 : codePosition_;

  // Decimal fields count at full length although the alternate framing drops their point: the
  // limit is checked against the texts as they were formatted.
  uint64_t total = 2 + 2 + (checksum ? 2 : 0) + 2;
  for (uint32_t i = 0; i < count_; ++i) {
    if (lengths_[i] < 0) continue;
    total += uint64_t(lengths_[i]) + (i + 1 == leading ? 0 : 1);
  }
  if (total > capacity) return PARAGON_ERR_FRAME_TOO_LONG;

  uint8_t* p = target;
  *p++ = kEsc;
  *p++ = 'P';
  auto writeCode = [&p, this] {
    *p++ = uint8_t(code_[0]);
    *p++ = uint8_t(code_[1]);
  };
  if (count_ == 0 || leading == 0) writeCode();
  for (uint32_t i = 0; i < count_; ++i) {
    const bool codeFollows = i + 1 == leading;
    if (lengths_[i] >= 0) {
      const char* text = texts_[i].data();
      const size_t n = size_t(lengths_[i]);
      const void* point = alternate && types_[i] == 2 ? std::memchr(text, '.', n) : nullptr;
      if (point) {
        const size_t before = size_t(static_cast<const char*>(point) - text);
        std::memcpy(p, text, before);
        std::memcpy(p + before, text + before + 1, n - before - 1);
        p += n - 1;
      } else {
        std::memcpy(p, text, n);
        p += n;
      }
      if (!codeFollows) *p++ = Separator(types_[i], alternate);
    }
    if (codeFollows) writeCode();
  }
  if (checksum) {
    const uint8_t sum = FrameChecksum(target + 2, p);
    *p++ = uint8_t(kChecksumDigits[sum >> 4]);
    *p++ = uint8_t(kChecksumDigits[sum & 15]);
  }
  *p++ = kEsc;
  *p++ = '\\';
  *length = uint32_t(p - target);
  return PARAGON_OK;
}

int RequestFrame::Send() {
  int result = PARAGON_ERR_NOT_OPEN;
  if (port_.IsOpen()) {
    uint32_t length = 0;
    result = Build(kCapacity, port_.TxBuffer(), &length);
    if (result == PARAGON_OK) {
      port_.PurgeInput();  // no stale byte may pass for the answer
      result = port_.Write(length, port_.TxBuffer());
    }
  }
  // The log line goes out whatever happened, so a failed send still shows in the log.
  const int flushed = port_.Log().IsOn() ? port_.Log().FlushLine() : PARAGON_OK;
  return result != PARAGON_OK ? result : flushed;
}

int PARAGON_CDECL AmountToText(const void* source, char* buffer) {
  if (!source || !buffer) return 0;
  const uint32_t hundredths = caller::Load<uint32_t>(source);
  char* p = std::to_chars(buffer, buffer + 10, hundredths / 100).ptr;
  const uint32_t cents = hundredths % 100;
  *p++ = '.';
  *p++ = char('0' + cents / 10);
  *p++ = char('0' + cents % 10);
  *p = '\0';
  return 0;
}

}  // namespace paragon
