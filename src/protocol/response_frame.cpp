#include "protocol/response_frame.h"

#include <algorithm>
#include <cctype>

#include "library.h"
#include "port/status.h"

namespace paragon {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint32_t kFrameTimeMs = 5000;
constexpr int kAttempts = 10;
constexpr uint32_t kChunk = 16;

// Outcome of one step of the receiver: a final result, or (alternate framing) NAK and try again.
constexpr int kRetry = 1;

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Index of the '\' of the last ESC '\' among buf[4..from], or -1.
int FindFrameEnd(const uint8_t* buf, int from) {
  for (int i = from; i >= 4; --i) {
    if (buf[i] == '\\' && buf[i - 1] == kEsc) return i;
  }
  return -1;
}

// A decimal number as "%d" reads it, but never past `end`. False when there is none.
bool ParseInt(const uint8_t*& p, const uint8_t* end, int32_t* value) {
  while (p < end && std::isspace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end || !std::isdigit(*p)) return false;
  uint32_t v = 0;
  while (p < end && std::isdigit(*p)) v = v * 10 + uint32_t(*p++ - '0');
  *value = int32_t(negative ? 0u - v : v);
  return true;
}

struct Confirmation {
  char code[2];
  int32_t error;
};

// "%d#Z%c%c" (standard) or "#Z%c%c%d" (alternate) at the start of the body.
bool ParseConfirmation(const uint8_t* body, const uint8_t* end, bool alternate, Confirmation* c) {
  const uint8_t* p = body;
  auto marker = [&] {
    if (end - p < 4 || p[0] != '#' || p[1] != 'Z') return false;
    c->code[0] = char(p[2]);
    c->code[1] = char(p[3]);
    p += 4;
    return true;
  };
  if (alternate) return marker() && ParseInt(p, end, &c->error);
  return ParseInt(p, end, &c->error) && marker();
}

bool IsStandardSeparator(uint8_t b) {
  return b == '\r' || b == '/' || b == ';' || b == 0xFF;
}

}  // namespace

int ResponseFrame::Receive(uint8_t flags, bool replyExpected, uint32_t limitMs) {
  flags_ = flags;
  wait_ = flags & frame_flags::kWait;
  alternate_ = flags & frame_flags::kAlternate;
  listen_ = (flags & (frame_flags::kAlternate | frame_flags::kListen)) ==
            (frame_flags::kAlternate | frame_flags::kListen);
  replyChecksum_ = flags & frame_flags::kReplyChecksum;
  const int result = Lib().port.IsOpen() ? ReceiveFrame(replyExpected, limitMs) : -10;
  const int flushed = Lib().port.Log().FlushLine();
  return result != 0 ? result : flushed;
}

int ResponseFrame::ReceiveFrame(bool replyExpected, uint32_t limitMs) {
  SerialPort& port = Lib().port;
  uint8_t* rx = port.RxBuffer();
  for (;;) {  // wait: entered at the start, after a skipped status byte and after a Yes
    if (!wait_) return 0;
    int attempts = kAttempts;
    bool skipped = false;
    while (!skipped) {  // attempt: entered from the wait and after every NAK
      if (alternate_ && !listen_) {
        if (attempts == 0) return -23;
        --attempts;
      }
      if (port.ReadByte(limitMs, &rx[0]) != 0) {
        const int answer = Lib().timeoutDialog();
        if (answer == platform::kAnswerYes) break;
        return answer == platform::kAnswerNo ? -22 : -20;
      }
      const uint8_t first = rx[0];
      if ((!alternate_ && first >= 0x70 && first <= 0x77) ||
          (alternate_ && !listen_ && first >= 0x40 && first <= 0x4F)) {
        skipped = true;  // an unsolicited printer status byte: wait afresh
        continue;
      }
      const int r = Collect(replyExpected);
      if (r != kRetry) return r;
      (void)port.SendByte(control::kNak);
    }
  }
}

int ResponseFrame::Collect(bool replyExpected) {
  SerialPort& port = Lib().port;
  uint8_t* rx = port.RxBuffer();
  const uint32_t started = platform::TickMs();
  auto fault = [&](int standardCode) { return alternate_ ? kRetry : standardCode; };
  if (rx[0] != kEsc) return fault(-43);

  uint32_t held = 1;
  auto readChunk = [&] {
    uint32_t got = 0;
    const uint32_t room = std::min(kChunk, SerialPort::kRxBufferSize - held);
    if (port.Read(room, &got, rx + held) != 0) got = 0;
    return got;
  };
  bool firstChunk = true;
  int end = -1;  // index of the closing '\'
  while (end < 0) {
    const uint32_t got = readChunk();
    if (!listen_ && platform::TickMs() - started > kFrameTimeMs) return fault(-21);
    if (got == 0) continue;
    held += got;
    if (firstChunk) {
      firstChunk = false;
      if (rx[1] != 'P') return fault(-43);
    }
    if (held <= 4) continue;
    end = FindFrameEnd(rx, int(held) - 1);
    if (end < 0 && held == SerialPort::kRxBufferSize) return fault(-28);
  }

  if (!alternate_ && replyExpected) {
    // A data reply may be followed at once by more bytes: take it up to its own end.
    if (held < SerialPort::kRxBufferSize) held += readChunk();
    end = FindFrameEnd(rx, int(held) - 1);
    if (end >= 13) {
      const int earlier = FindFrameEnd(rx, int(held) - 3);
      if (earlier >= 0 && earlier < end) end = earlier;
    }
  }

  const int closingEsc = end - 1;
  int dataEnd = closingEsc;  // exclusive
  if (replyChecksum_) {
    const int hi = HexDigit(rx[closingEsc - 2]);
    const int lo = HexDigit(rx[closingEsc - 1]);
    if (hi < 0 || lo < 0) return fault(-51);
    uint8_t sum = 0xFF;
    for (int i = 2; i < closingEsc - 2; ++i) sum ^= rx[i];
    if (sum != uint8_t(hi * 16 + lo)) return fault(-24);
    dataEnd = closingEsc - 2;
  }
  // The splitter stops at the terminator after the data: ESC in the standard framing (a last
  // field without separator is closed by it), a zero byte in the alternate one.
  if (alternate_) {
    rx[dataEnd] = 0;
  } else if (dataEnd == closingEsc || !IsStandardSeparator(rx[dataEnd - 1])) {
    rx[dataEnd] = kEsc;
  }

  const uint8_t* body = rx + 2;
  const uint8_t* bodyEnd = rx + closingEsc;
  Confirmation confirmation;
  if (ParseConfirmation(body, bodyEnd, alternate_, &confirmation)) {
    if (confirmation.error != 0) {
      Lib().deviceError = uint32_t(uint8_t(confirmation.code[0])) << 24 |
                          uint32_t(uint8_t(confirmation.code[1])) << 16 |
                          (uint32_t(confirmation.error) & 0xFFFF);
      return -25;
    }
    return !alternate_ && replyExpected ? -27 : 0;
  }
  if (!replyExpected) return fault(-26);

  const uint8_t* p = body;
  if (!alternate_) {
    const int digits = std::isdigit(body[2]) ? 3 : std::isdigit(body[1]) ? 2 : 1;
    const uint8_t* numberEnd = body + digits;
    if (!ParseInt(p, numberEnd, &replyNumber_)) return -50;
    p = numberEnd;
  }
  replyCode_[0] = char(p[0]);
  replyCode_[1] = char(p[1]);
  replyCode_[2] = 0;
  const uint8_t* data = std::min<const uint8_t*>(p + 2, rx + dataEnd);
  return Split(data, uint32_t(rx + dataEnd - data));
}

int ResponseFrame::Split(const uint8_t* data, uint32_t length) {
  // The search may pass `length` up to the terminator placed after the data, but never the end
  // of the buffer the data lives in.
  const uint8_t* rx = Lib().port.RxBuffer();
  const bool inRx = rx && data >= rx && data + length <= rx + SerialPort::kRxBufferSize;
  return SplitWithin(data, length, inRx ? rx + SerialPort::kRxBufferSize : data + length);
}

int ResponseFrame::SplitWithin(const uint8_t* data, uint32_t length, const uint8_t* limit) {
  fieldCount_ = 0;
  Lib().deviceError = 0;
  data_ = data;
  dataLength_ = length;
  uint32_t pos = 0;
  while (pos < length) {
    const uint8_t* start = data + pos;
    const uint8_t* q = start;
    while (q < limit && *q != 0 && SeparatorClass(*q) < 0) ++q;
    if (q == limit || *q == 0) return int32_t(0xD0000000u);
    AppendField(start, uint32_t(q - start), uint8_t(SeparatorClass(*q)));
    pos = uint32_t(q - data) + 1;
  }
  return 0;
}

int ResponseFrame::SeparatorClass(uint8_t b) const {
  if (alternate_) {
    switch (b) {
      case 0xFE:
        return 0;
      case '\t':
        return 2;
      case '\n':
        return 6;
      case 0xFF:
        return 8;
      default:
        return -1;
    }
  }
  switch (b) {
    case ';':
      return 0;
    case '/':
      return 2;
    case '\r':
      return 6;
    case 0xFF:
      return 8;
    case kEsc:
      return kClosingFieldClass;
    default:
      return -1;
  }
}

void ResponseFrame::AppendField(const uint8_t* text, uint32_t length, uint8_t fieldClass) {
  if (fieldCount_ == texts_.size()) {
    texts_.emplace_back();
    classes_.push_back(0);
  }
  std::string& s = texts_[fieldCount_];
  // Room for a replacement up to four bytes longer, so decoded pointers stay valid.
  s.reserve(length + 4);
  s.assign(reinterpret_cast<const char*>(text), length);
  classes_[fieldCount_] = fieldClass;
  ++fieldCount_;
}

void ResponseFrame::ReplaceFieldText(uint32_t index, const char* text) {
  if (index < fieldCount_ && text) texts_[index].assign(text);
}

}  // namespace paragon
