#include "protocol/response_frame.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "port/status.h"
#include "protocol/checksum.h"

namespace paragon {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint32_t kFrameTimeMs = 5000;
constexpr int kAttempts = 10;
constexpr uint32_t kChunk = 16;

// Outcome of one step of the receiver: a final result, or (alternate framing) NAK and try again.
constexpr int kRetry = 1;

// Places in RxBuffer. Every frame opens with ESC 'P', so the body starts at the third byte and
// the earliest possible closing '\' is the fifth.
constexpr int kBodyStart = 2;
constexpr int kEarliestFrameEnd = 4;
// A frame end found from the fourteenth byte on may close bytes that followed a whole data reply
// at once; an earlier frame end, before the last ESC '\', then closes the reply.
constexpr int kEarliestTrailingEnd = 13;
constexpr int kClosingLength = 2;  // ESC '\'
constexpr int kChecksumLength = 2;

// Index of the '\' of the last ESC '\' among buf[kEarliestFrameEnd..from], or -1.
int FindFrameEnd(const uint8_t* buf, int from) {
  for (int i = from; i >= kEarliestFrameEnd; --i) {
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

// The listen form waits without a time limit, yet a dead line must not hold its caller: a read
// that fails ends the wait with its own code, and a frame whose bytes stop for as long as its
// first byte may take is given up as incomplete. Silence before the first byte stays the
// dialog's to judge. PARAGON_OK: go on waiting.
int ListenGivesUp(int readResult, uint32_t silentMs, uint32_t limitMs) {
  if (readResult != PARAGON_OK && readResult != PARAGON_ERR_NO_ANSWER) return readResult;
  return silentMs > limitMs ? PARAGON_ERR_INCOMPLETE : PARAGON_OK;
}

// The command characters in bits 31-24 and 23-16, the printer's error number in bits 15-0.
uint32_t DeviceErrorValue(const Confirmation& c) {
  return uint32_t(uint8_t(c.code[0])) << 24 | uint32_t(uint8_t(c.code[1])) << 16 |
         (uint32_t(c.error) & 0xFFFF);
}

}  // namespace

int ResponseFrame::Receive(uint8_t flags, bool replyExpected, uint32_t limitMs) {
  flags_ = flags;
  wait_ = flags & frame_flags::kWait;
  alternate_ = flags & frame_flags::kAlternate;
  listen_ = (flags & (frame_flags::kAlternate | frame_flags::kListen)) ==
            (frame_flags::kAlternate | frame_flags::kListen);
  replyChecksum_ = flags & frame_flags::kReplyChecksum;
  replyCode_[0] = '\0';  // only a data reply leaves a code: a confirmation is no message
  const int result =
      port_.IsOpen() ? ReceiveFrame(replyExpected, limitMs) : int(PARAGON_ERR_NOT_OPEN);
  const int flushed = port_.Log().FlushLine();
  return result != PARAGON_OK ? result : flushed;
}

int ResponseFrame::ReceiveFrame(bool replyExpected, uint32_t limitMs) {
  uint8_t* rx = port_.RxBuffer();
  for (;;) {  // wait: entered at the start, after a skipped status byte and after a Yes
    if (!wait_) return PARAGON_OK;
    int attempts = kAttempts;
    bool skipped = false;
    while (!skipped) {  // attempt: entered from the wait and after every NAK
      if (alternate_ && !listen_) {
        if (attempts == 0) return PARAGON_ERR_ATTEMPTS;
        --attempts;
      }
      if (const int read = port_.ReadByte(limitMs, &rx[0]); read != PARAGON_OK) {
        if (read == PARAGON_ERR_PORT_READ) return read;  // the line is gone: nothing to wait for
        if (listen_) {
          if (const int r = ListenGivesUp(read, 0, limitMs); r != PARAGON_OK) return r;
        }
        const int answer = AskTimeoutDialog();
        if (answer == platform::kAnswerYes) break;
        return answer == platform::kAnswerNo ? PARAGON_ERR_RESEND : PARAGON_ERR_NO_ANSWER;
      }
      const uint8_t first = rx[0];
      if ((!alternate_ && first >= 0x70 && first <= 0x77) ||
          (alternate_ && !listen_ && first >= 0x40 && first <= 0x4F)) {
        skipped = true;  // an unsolicited printer status byte: wait afresh
        continue;
      }
      const int r = Collect(replyExpected, limitMs);
      if (r != kRetry) return r;
      (void)port_.SendByte(control::kNak);
    }
  }
}

int ResponseFrame::AskTimeoutDialog() {
  struct Asking {  // also when the dialog throws
    bool& flag;
    explicit Asking(bool& f) : flag(f) { flag = true; }
    ~Asking() { flag = false; }
  } asking(inTimeoutDialog_);
  return timeoutDialog_();
}

int ResponseFrame::Fault(int standardCode) const {
  return alternate_ ? kRetry : standardCode;
}

int ResponseFrame::Collect(bool replyExpected, uint32_t limitMs) {
  started_ = platform::TickMs();
  if (port_.RxBuffer()[0] != kEsc) return Fault(PARAGON_ERR_BAD_START);
  uint32_t held = 1;
  int end = -1;  // index of the closing '\'
  if (int r = ReadToFrameEnd(limitMs, &held, &end); r != PARAGON_OK) return r;
  if (!alternate_ && replyExpected && !(fastReplies_ && EndsFast(end - 1))) {
    CutAtFirstFrameEnd(&held, &end);
  }
  const int closingEsc = end - 1;
  int dataEnd = closingEsc;  // exclusive
  if (int r = CheckChecksum(closingEsc, &dataEnd); r != PARAGON_OK) return r;
  TerminateData(closingEsc, dataEnd);
  return ReadBody(dataEnd, replyExpected);
}

uint32_t ResponseFrame::ReadChunk(uint32_t held, uint32_t most, int* result) {
  uint32_t got = 0;
  const uint32_t room = std::min(most, SerialPort::kRxBufferSize - held);
  const int read = port_.Read(room, &got, port_.RxBuffer() + held);
  if (result) *result = read;
  return read == PARAGON_OK ? got : 0;
}

int ResponseFrame::ReadToFrameEnd(uint32_t limitMs, uint32_t* held, int* end) {
  const uint8_t* rx = port_.RxBuffer();
  bool firstChunk = true;
  uint32_t lastByteAt = started_;
  while (*end < 0) {
    int read = PARAGON_OK;
    // A fast reply is read a byte at a time: a chunk would wait for silence after its end.
    const uint32_t got = ReadChunk(*held, fastReplies_ ? 1 : kChunk, &read);
    // A failed read means the line has gone away: reading again would only spin, so the
    // reception ends in every framing, the listening one included.
    if (read == PARAGON_ERR_PORT_READ) return read;
    if (listen_) {
      if (got > 0) lastByteAt = platform::TickMs();
      const int r = ListenGivesUp(read, platform::TickMs() - lastByteAt, limitMs);
      if (r != PARAGON_OK) return r;
    } else if (platform::TickMs() - started_ > kFrameTimeMs) {
      return Fault(PARAGON_ERR_INCOMPLETE);
    }
    if (got == 0) continue;
    *held += got;
    if (firstChunk) {
      firstChunk = false;
      if (rx[1] != 'P') return Fault(PARAGON_ERR_BAD_START);
    }
    if (*held <= uint32_t(kEarliestFrameEnd)) continue;
    *end = FindFrameEnd(rx, int(*held) - 1);
    if (*end < 0 && *held == SerialPort::kRxBufferSize) return Fault(PARAGON_ERR_OVERFLOW);
  }
  return PARAGON_OK;
}

void ResponseFrame::CutAtFirstFrameEnd(uint32_t* held, int* end) {
  const uint8_t* rx = port_.RxBuffer();
  // The frame is complete already; a line that goes away now is noticed by the next exchange.
  if (*held < SerialPort::kRxBufferSize) *held += ReadChunk(*held, kChunk);
  const int last = int(*held) - 1;
  *end = FindFrameEnd(rx, last);
  if (*end >= kEarliestTrailingEnd) {
    const int earlier = FindFrameEnd(rx, last - kClosingLength);
    if (earlier >= 0 && earlier < *end) *end = earlier;
  }
}

bool ResponseFrame::EndsFast(int closingEsc) {
  int dataEnd = closingEsc;
  return CheckChecksum(closingEsc, &dataEnd) == PARAGON_OK;
}

int ResponseFrame::CheckChecksum(int closingEsc, int* dataEnd) {
  if (!replyChecksum_) return PARAGON_OK;
  const uint8_t* rx = port_.RxBuffer();
  const int digits = closingEsc - kChecksumLength;
  const int hi = ChecksumDigitValue(rx[digits]);
  const int lo = ChecksumDigitValue(rx[digits + 1]);
  if (hi < 0 || lo < 0) return Fault(PARAGON_ERR_CHECKSUM_DIGITS);
  if (FrameChecksum(rx + kBodyStart, rx + digits) != uint8_t(hi * 16 + lo)) {
    return Fault(PARAGON_ERR_CHECKSUM);
  }
  *dataEnd = digits;
  return PARAGON_OK;
}

void ResponseFrame::TerminateData(int closingEsc, int dataEnd) {
  // The splitter stops at the terminator after the data: ESC in the standard framing (a last
  // field without separator is closed by it), a zero byte in the alternate one.
  uint8_t* rx = port_.RxBuffer();
  if (alternate_) {
    rx[dataEnd] = 0;
  } else if (dataEnd == closingEsc || !IsStandardSeparator(rx[dataEnd - 1])) {
    rx[dataEnd] = kEsc;
  }
}

int ResponseFrame::ReadBody(int dataEnd, bool replyExpected) {
  const uint8_t* rx = port_.RxBuffer();
  const uint8_t* body = rx + kBodyStart;
  Confirmation confirmation;
  // The error number of "#Z%c%c%d" runs up to the checksum digits, which are no part of it.
  if (ParseConfirmation(body, rx + dataEnd, alternate_, &confirmation)) {
    if (confirmation.error != 0) {
      deviceError_ = DeviceErrorValue(confirmation);
      return PARAGON_ERR_DEVICE;
    }
    return !alternate_ && replyExpected ? PARAGON_ERR_NOT_CONFIRMED : PARAGON_OK;
  }
  if (!replyExpected) return Fault(PARAGON_ERR_UNEXPECTED_DATA);

  const uint8_t* p = body;
  if (!alternate_) {
    // The standard framing's leading number has one to three digits.
    const int digits = std::isdigit(body[2]) ? 3 : std::isdigit(body[1]) ? 2 : 1;
    const uint8_t* numberEnd = body + digits;
    if (!ParseInt(p, numberEnd, &replyNumber_)) return PARAGON_ERR_NO_LEADING_NUMBER;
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
  const uint8_t* rx = port_.RxBuffer();
  const bool inRx = rx && data >= rx && data + length <= rx + SerialPort::kRxBufferSize;
  return SplitWithin(data, length, inRx ? rx + SerialPort::kRxBufferSize : data + length);
}

int ResponseFrame::SplitWithin(const uint8_t* data, uint32_t length, const uint8_t* limit) {
  fieldCount_ = 0;
  deviceError_ = 0;
  data_ = data;
  dataLength_ = length;
  uint32_t pos = 0;
  while (pos < length) {
    const uint8_t* start = data + pos;
    const uint8_t* q = start;
    while (q < limit && *q != 0 && SeparatorClass(*q) < 0) ++q;
    if (q == limit || *q == 0) return PARAM_ERR_FORMAT;
    AppendField(start, uint32_t(q - start), uint8_t(SeparatorClass(*q)));
    pos = uint32_t(q - data) + 1;
  }
  return PARAGON_OK;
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
  if (fieldCount_ == fields_.size()) fields_.emplace_back();
  Field& field = fields_[fieldCount_];
  const uint32_t room = length + kReplacementGrowth;
  if (field.room < room) {
    field.text = std::make_unique<char[]>(room + 1);
    field.room = room;
  }
  std::memcpy(field.text.get(), text, length);
  field.text[length] = '\0';
  field.fieldClass = fieldClass;
  ++fieldCount_;
}

bool ResponseFrame::ReplaceFieldText(uint32_t index, const char* text) {
  if (index >= fieldCount_ || !text) return false;
  Field& field = fields_[index];
  const size_t length = std::strlen(text);
  if (length > field.room) return false;
  std::memcpy(field.text.get(), text, length + 1);
  return true;
}

}  // namespace paragon
