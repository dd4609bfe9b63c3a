/*
 * Turns incoming line bytes into events, takes request frames apart and wraps answers. Bytes go
 * through FrameAssembler::Feed, which keeps its state between calls, so a frame may arrive in
 * pieces of any size. A finished body goes to SplitRequest for parameters, code and fields;
 * StripChecksum must run before the fields are read, since until then they still end in the two
 * digits. FieldReader then walks what is left.
 */
#include "vprinter/frame.h"

#include <cstdio>

namespace vprinter {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsControl(uint8_t b) {
  return b == kEnq || b == kDle || b == kBel || b == kCan || b == kAck || b == kNak;
}

}  // namespace

// XOR makes the order of the bytes irrelevant: "1$l" gives 0xFF ^ 0x31 ^ 0x24 ^ 0x6C = 0x86, and
// an empty body gives 0xFF.
uint8_t Checksum(std::string_view body) {
  uint8_t sum = 0xFF;
  for (unsigned char c : body) sum ^= c;
  return sum;
}

std::string WrapFrame(std::string_view body, bool withChecksum) {
  std::string out = "\x1BP";
  out += body;
  if (withChecksum) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", Checksum(body));
    out += digits;
  }
  out += "\x1B\\";
  return out;
}

void FrameAssembler::Feed(std::string_view bytes, uint64_t nowMs, std::vector<LineEvent>* out) {
  // The gap is measured from the last bytes received, not from the start of the frame, so this
  // must come before lastMs_ is updated. The new bytes are then read from kIdle. nowMs must not
  // run backwards, or the unsigned difference becomes huge.
  if (state_ != kIdle && nowMs - lastMs_ > kStaleMs) {
    state_ = kIdle;
    ++dropped_;
  }
  if (!bytes.empty()) lastMs_ = nowMs;
  for (unsigned char b : bytes) {
    switch (state_) {
      case kIdle:
        if (b == uint8_t(kEsc)) {
          state_ = kEscape;
        } else if (IsControl(b)) {
          out->push_back({LineEvent::kControl, b, {}});
        }
        break;
      case kEscape:
        if (b == 'P') {
          inner_.clear();
          state_ = kBody;
        } else if (b != uint8_t(kEsc)) {
          // A repeated ESC stays in kEscape, so the second one can still open a frame.
          state_ = kIdle;
          if (IsControl(b)) out->push_back({LineEvent::kControl, b, {}});
        }
        break;
      case kBody:
        if (b == uint8_t(kEsc)) {
          state_ = kBodyEscape;
        } else if (inner_.size() < kMaxFrame) {
          inner_ += char(b);
        } else {
          state_ = kIdle;
          ++dropped_;
        }
        break;
      case kBodyEscape:
        if (b == '\\') {
          out->push_back({LineEvent::kFrame, 0, std::move(inner_)});
          inner_.clear();
          state_ = kIdle;
        } else if (b == 'P') {
          // The sender started over; what came before is lost.
          inner_.clear();
          ++dropped_;
          state_ = kBody;
        } else {
          // This ESC ended nothing, so it is kept as data. After ESC ESC the second is still
          // pending: ESC ESC '\' adds one ESC to the body and closes the frame.
          inner_ += kEsc;
          if (b != uint8_t(kEsc)) {
            inner_ += char(b);
            state_ = kBody;
          }
        }
        break;
    }
  }
}

std::optional<Request> SplitRequest(std::string_view inner) {
  Request r;
  r.inner = std::string(inner);
  size_t pos = 0;
  while (pos < inner.size() && inner[pos] >= '0' && inner[pos] <= '9') {
    long value = 0;
    size_t digits = 0;
    while (pos < inner.size() && inner[pos] >= '0' && inner[pos] <= '9') {
      // Nine digits at most keep the value within a 32-bit long.
      if (++digits > 9) return std::nullopt;
      value = value * 10 + (inner[pos++] - '0');
    }
    r.params.push_back(value);
    if (pos < inner.size() && inner[pos] == ';') {
      ++pos;
      // A ';' must be followed by another number: "1;2$l" gives 1, 2 and the code "$l", while
      // "1;$l" is refused.
      if (pos >= inner.size() || inner[pos] < '0' || inner[pos] > '9') return std::nullopt;
    }
  }
  if (inner.size() - pos < 2) return std::nullopt;
  r.code = std::string(inner.substr(pos, 2));
  r.fields = std::string(inner.substr(pos + 2));
  return r;
}

bool StripChecksum(Request* r) {
  if (r->fields.size() < 2) return false;
  const size_t at = r->fields.size() - 2;
  const int hi = HexDigit(r->fields[at]), lo = HexDigit(r->fields[at + 1]);
  r->fields.resize(at);
  if (hi < 0 || lo < 0) return false;
  // inner is left whole, so the body to sum is inner without its last two bytes, the same two just
  // cut from fields.
  const std::string_view body(r->inner.data(), r->inner.size() - 2);
  return Checksum(body) == uint8_t(hi * 16 + lo);
}

// The field is a view into the text given to the constructor, which must outlive it. When the
// terminator is absent nothing is consumed, unlike an empty field, which is returned and skipped.
std::optional<std::string_view> FieldReader::Take(char terminator) {
  const size_t at = rest_.find(terminator);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view field = rest_.substr(0, at);
  rest_.remove_prefix(at + 1);
  return field;
}

size_t FieldReader::Count(char terminator) const {
  size_t n = 0;
  for (char c : rest_) n += c == terminator;
  return n;
}

}  // namespace vprinter
