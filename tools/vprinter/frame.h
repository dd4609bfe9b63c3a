// The frame codec on the device side: splitting the incoming byte stream into control bytes and
// request frames, reading a request's leading parameters, code, fields and checksum, and building
// the answer frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vprinter {

constexpr char kEsc = 0x1B;
constexpr uint8_t kEnq = 0x05, kDle = 0x10, kBel = 0x07, kCan = 0x18, kAck = 0x06, kNak = 0x15;
constexpr uint8_t kXon = 0x11, kXoff = 0x13;

// 0xFF XOR every byte of the body (the bytes after 'P' up to the checksum digits).
uint8_t Checksum(std::string_view body);
// ESC 'P' body [two upper-case hex digits] ESC '\'.
std::string WrapFrame(std::string_view body, bool withChecksum);

// What arrives on the line, one event at a time.
struct LineEvent {
  enum Kind { kControl, kFrame } kind;
  uint8_t control = 0;
  std::string inner;  // the bytes between ESC 'P' and ESC '\'
};

// Cuts the byte stream into events. Stray bytes outside a frame are dropped, and so is a frame
// left unfinished for longer than the line allows a frame to take.
class FrameAssembler {
 public:
  static constexpr size_t kMaxFrame = 4096;
  static constexpr uint64_t kStaleMs = 5000;

  void Feed(std::string_view bytes, uint64_t nowMs, std::vector<LineEvent>* out);
  bool InFrame() const { return state_ != kIdle; }
  size_t dropped() const { return dropped_; }

 private:
  enum State { kIdle, kEscape, kBody, kBodyEscape } state_ = kIdle;
  std::string inner_;
  uint64_t lastMs_ = 0;
  size_t dropped_ = 0;
};

// A request frame taken apart.
struct Request {
  std::vector<long> params;  // leading numeric parameters
  std::string code;          // two characters
  std::string fields;        // everything after the code, checksum digits removed
  std::string inner;         // the whole frame body as received
};

// Reads the leading parameters and the code. nullopt when the frame has no code.
std::optional<Request> SplitRequest(std::string_view inner);

// Removes the two checksum digits from `request` and tells whether they match.
bool StripChecksum(Request* request);

// Reads fields, each up to the terminator that the command expects for it.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}
  // The next field up to `terminator` (consumed); nullopt when the terminator is absent.
  std::optional<std::string_view> Take(char terminator);
  // Number of `terminator` bytes left.
  size_t Count(char terminator) const;
  bool AtEnd() const { return rest_.empty(); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace vprinter
