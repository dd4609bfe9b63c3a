/*
 * Simulates a serial line in virtual time. Opening yields a FakeLine that passes reads and writes
 * to the Wire, which keeps arriving bytes sorted by time. A write is recorded and may trigger an
 * answer; a read takes the bytes due and moves the clock instead of waiting. Fault switches make
 * single calls fail.
 */
#include "platform/fake/wire.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace paragon::fake {
namespace {

class FakeLine final : public platform::SerialLine {
 public:
  explicit FakeLine(Wire& wire) : wire_(wire) {}
  // Writes through the reference, so the line must be destroyed before its Wire.
  ~FakeLine() override { wire_.isOpen = false; }

  bool ApplySettings(uint32_t baud) override {
    if (wire_.faults.settings) return false;
    wire_.baud = baud;
    return true;
  }
  bool SetReadTimeouts(const platform::ReadTimeouts& t) override {
    if (wire_.faults.timeouts) return false;
    // Counts down to one failure: with 2, the next call passes and the one after it fails, leaving
    // 0, which is off.
    if (wire_.faults.failTimeoutsCall > 0 && --wire_.faults.failTimeoutsCall == 0) return false;
    wire_.timeouts = t;
    return true;
  }
  bool WatchReceivedChars() override { return !wire_.faults.watch; }
  void Purge(platform::Purge what) override { wire_.Purge(what); }
  bool MaxReceiveQueue(uint32_t* bytes) override {
    if (wire_.faults.properties) return false;
    *bytes = wire_.reportedMaxRxQueue;
    return true;
  }
  bool SetQueueSizes(uint32_t input, uint32_t output) override {
    if (wire_.faults.queueSizes) return false;
    wire_.inputQueue = input;
    wire_.outputQueue = output;
    return true;
  }
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) override {
    return wire_.Read(buffer, count, received);
  }
  bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
    return wire_.Write(data, count, written);
  }

 private:
  Wire& wire_;
};

}  // namespace

Wire::Wire() {
  // There is one factory and one clock slot, so a second live Wire would displace the first, and
  // destroying either clears both slots.
  platform::SetLineFactory(this);
  platform::SetClock(this);
}

Wire::~Wire() {
  platform::SetLineFactory(nullptr);
  platform::SetClock(nullptr);
}

std::unique_ptr<platform::SerialLine> Wire::Open(const char* name) {
  if (faults.open || isOpen) return nullptr;
  auto line = std::make_unique<FakeLine>(*this);
  openedName = name;
  isOpen = true;
  return line;
}

void Wire::Deliver(std::string_view bytes, uint32_t delayMs, uint32_t perByteMs) {
  uint64_t at = now_ + delayMs;
  for (unsigned char b : bytes) {
    Arrival a{at, b};
    // upper_bound places a byte after those with an equal time, so bytes delivered with no spacing
    // keep their order.
    auto pos = std::upper_bound(inbound_.begin(), inbound_.end(), a,
                                [](const Arrival& x, const Arrival& y) { return x.at < y.at; });
    inbound_.insert(pos, a);
    at += perByteMs;
  }
}

void Wire::AnswerNextWrite(std::string_view bytes, uint32_t delayMs, uint32_t perByteMs) {
  answers_.push_back({std::string(bytes), delayMs, perByteMs});
}

bool Wire::Read(uint8_t* buffer, uint32_t count, uint32_t* received) {
  *received = 0;
  const uint64_t start = now_;
  if (faults.read) return false;
  const bool hasTotal = timeouts.multiplier != 0 || timeouts.constant != 0;
  // For example, 10 bytes with multiplier 2 and constant 50 give a deadline 70 ms after the start.
  const uint64_t totalDeadline = start + uint64_t{timeouts.multiplier} * count + timeouts.constant;
  uint64_t lastByte = 0;
  while (*received < count) {
    uint64_t limit = std::numeric_limits<uint64_t>::max();
    if (hasTotal) limit = totalDeadline;
    // The interval counts only once a byte has arrived. With that 70 ms deadline and an interval
    // of 20, a byte at 5 ms pulls the limit in to 25 ms.
    if (*received > 0 && timeouts.interval != 0)
      limit = std::min(limit, lastByte + timeouts.interval);
    if (!inbound_.empty() && inbound_.front().at <= limit) {
      now_ = std::max(now_, inbound_.front().at);
      buffer[(*received)++] = inbound_.front().byte;
      inbound_.pop_front();
      lastByte = now_;
      continue;
    }
    // Reached only with an empty queue, because any arrival time is within this limit; nothing
    // could then end the read.
    if (limit == std::numeric_limits<uint64_t>::max()) {
      throw std::logic_error("fake wire: a read without time-outs would wait forever");
    }
    // A time-out still returns true, with fewer bytes than asked.
    now_ = std::max(now_, limit);
    break;
  }
  lastReadMs = static_cast<uint32_t>(now_ - start);
  return true;
}

bool Wire::Write(const uint8_t* data, uint32_t count, uint32_t* writtenCount) {
  *writtenCount = 0;
  if (faults.write) return false;
  // The stall moves the clock before any answer is scheduled, so answer delays count from the end
  // of the stall.
  now_ = std::max(now_, holdUntil_);
  const std::string bytes(reinterpret_cast<const char*>(data), count);
  // The whole block is recorded and reaches the peer even under shortWriteBy, which lowers only
  // the reported count: 10 bytes less 3 reports 7.
  written += bytes;
  writes.push_back(bytes);
  *writtenCount = count > faults.shortWriteBy ? count - faults.shortWriteBy : 0;
  if (peer_) {
    peer_->OnReceive(*this, bytes);
  } else if (!answers_.empty()) {
    // Each write uses up one answer; an empty one delivers nothing but still takes its turn.
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    Deliver(a.bytes, a.delayMs, a.perByteMs);
  }
  return true;
}

void Wire::Purge(platform::Purge what) {
  // Only what has arrived by now is in the driver's queue; later bytes are still on the way.
  while (!inbound_.empty() && inbound_.front().at <= now_) inbound_.pop_front();
  (what == platform::Purge::kInput ? purgeInputCount : purgeAllCount)++;
}

std::string Hex(std::string_view spaced) {
  std::string out;
  unsigned value = 0;
  int digits = 0;
  for (char c : spaced) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                     : -1;
    // Other characters are skipped between pairs but rejected inside one: "1B 50" is accepted, "1
    // B" throws.
    if (d < 0) {
      if (digits) throw std::invalid_argument("Hex: odd digit count");
      continue;
    }
    value = value * 16 + unsigned(d);
    if (++digits == 2) {
      out += static_cast<char>(value);
      value = 0;
      digits = 0;
    }
  }
  if (digits) throw std::invalid_argument("Hex: odd digit count");
  return out;
}

std::string ToHex(std::string_view bytes) {
  std::string out;
  char buf[4];
  // Unsigned matters here: where char is signed, 0x9C would be widened to a negative int and print
  // as FFFFFF9C, cut off by the buffer.
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

}  // namespace paragon::fake
