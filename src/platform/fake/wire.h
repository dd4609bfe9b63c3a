// A scripted serial line with a virtual clock, for tests. While a Wire exists it is the
// library's line factory and clock: the port opens it by any name, reads that would wait move the
// virtual clock forward instead of sleeping, and every byte the library writes is recorded.
//
// The other end is either a script (answers queued for the next writes) or an attached Peer such
// as the virtual printer's device model.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace paragon::fake {

class Wire;

// The device on the other end of the line.
class Peer {
 public:
  virtual ~Peer() = default;
  // Bytes the library has just written; the peer answers with Wire::Deliver.
  virtual void OnReceive(Wire& wire, std::string_view bytes) = 0;
};

// Driver requests that the fake refuses, to exercise the port's failure paths.
struct Faults {
  bool open = false;
  bool settings = false;
  bool timeouts = false;
  bool watch = false;
  bool properties = false;
  bool queueSizes = false;
  bool read = false;
  bool write = false;
  uint32_t shortWriteBy = 0;  // the write reports this many bytes fewer than asked
  // Only the n-th SetReadTimeouts call from now fails (1 = the next one); 0 = off.
  int failTimeoutsCall = 0;
};

class Wire final : public platform::Clock, public platform::LineFactory {
 public:
  Wire();
  ~Wire() override;
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  // Virtual time in ms since the wire was made.
  uint64_t Now() const { return now_; }
  void Advance(uint64_t ms) { now_ += ms; }

  // Bytes that arrive at the library: the first `delayMs` from now, then one every `perByteMs`.
  void Deliver(std::string_view bytes, uint32_t delayMs = 0, uint32_t perByteMs = 0);
  // Answer queued for the next write of the library (in order); silence is an empty answer.
  void AnswerNextWrite(std::string_view bytes, uint32_t delayMs = 0, uint32_t perByteMs = 0);
  void Attach(Peer* peer) { peer_ = peer; }
  // The library's output stalls until this time, as under XOFF from the device.
  void HoldOutputUntil(uint64_t at) { holdUntil_ = at; }

  // What the library wrote: all bytes, and each write separately.
  std::string written;
  std::vector<std::string> writes;
  void ClearWritten() {
    written.clear();
    writes.clear();
  }
  size_t PendingInbound() const { return inbound_.size(); }

  Faults faults;
  uint32_t reportedMaxRxQueue = 0;

  // What the library asked of the driver.
  std::string openedName;
  bool isOpen = false;
  uint32_t baud = 0;
  uint32_t inputQueue = 0, outputQueue = 0;
  platform::ReadTimeouts timeouts;
  int purgeInputCount = 0, purgeAllCount = 0;
  uint32_t lastReadMs = 0;  // virtual time the last Read took

  // platform::Clock
  uint32_t TickMs() override { return static_cast<uint32_t>(now_); }
  void SleepMs(uint32_t ms) override { now_ += ms; }
  // platform::LineFactory
  std::unique_ptr<platform::SerialLine> Open(const char* name) override;

  // Used by the line handle.
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received);
  bool Write(const uint8_t* data, uint32_t count, uint32_t* written);
  void Purge(platform::Purge what);

 private:
  struct Arrival {
    uint64_t at;
    uint8_t byte;
  };
  struct Answer {
    std::string bytes;
    uint32_t delayMs, perByteMs;
  };
  uint64_t now_ = 0;
  uint64_t holdUntil_ = 0;
  std::deque<Arrival> inbound_;  // sorted by time
  std::deque<Answer> answers_;
  Peer* peer_ = nullptr;
};

// "1B 50 33" <-> bytes, for readable expectations.
std::string Hex(std::string_view spaced);
std::string ToHex(std::string_view bytes);

}  // namespace paragon::fake
