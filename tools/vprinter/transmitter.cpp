/*
 * Turns an answer into timed emissions, applying the pending faults on the way. Answer builds and
 * alters the frame, then Schedule places it after the ready time and, when paced, after bytes
 * already on the line. Both share lineFreeUs_, kept in device time, while emissions carry offsets
 * from nowMs.
 */
#include "vprinter/transmitter.h"

#include <algorithm>
#include <cstdio>

#include "vprinter/frame.h"

namespace vprinter {

void Transmitter::SetPacing(bool on, uint32_t baud) {
  pace_ = on && baud > 0;
  // At 9600 baud this gives 1041 us, rounded down.
  byteUs_ = pace_ ? 10'000'000 / baud : 0;  // start, eight data bits, stop
}

void Transmitter::Answer(std::string_view body, bool checksummed, uint8_t statusByte,
                         Faults& faults, uint64_t nowMs, std::vector<Emission>* out) {
  uint64_t delayUs = 0;
  if (faults.delayedAnswers > 0) {
    faults.delayedAnswers--;
    delayUs = uint64_t(faults.delayMs) * 1000;
  }
  if (faults.statusBytes > 0) {
    Schedule(std::string(size_t(faults.statusBytes), char(statusByte)), delayUs, 0, nowMs, out);
    faults.statusBytes = 0;
  }
  std::string frame = WrapFrame(body, checksummed);
  if (checksummed && faults.badChecksums > 0) {
    faults.badChecksums--;
    char digits[3];
    // XOR with a nonzero constant changes the value, so the digits cannot match the real checksum.
    std::snprintf(digits, sizeof digits, "%02X", Checksum(body) ^ 0x5A);
    frame.replace(frame.size() - 4, 2, digits);
  }
  if (faults.garbageFirstByte > 0) {
    faults.garbageFirstByte--;
    frame.insert(frame.begin(), '?');
  }
  uint32_t perByteUs = 0;
  if (faults.trickles > 0) {
    faults.trickles--;
    // Spreads trickleMs over the gaps between bytes, rounded up: 100 ms over 11 bytes gives 10001
    // us.
    perByteUs = uint32_t(uint64_t(faults.trickleMs) * 1000 / (frame.size() - 1) + 1);
  }
  const bool hangUp = faults.hangUpAfter >= 0;
  if (hangUp) {
    // Cutting comes last because the checksum edit counts back from the intact frame's end.
    frame.resize(std::min(frame.size(), size_t(faults.hangUpAfter)));
    faults.hangUpAfter = -1;
  }
  const bool nothingSent = frame.empty();
  if (!nothingSent) Schedule(std::move(frame), delayUs, perByteUs, nowMs, out);
  if (hangUp) {
    const uint64_t atUs = nothingSent ? delayUs : lineFreeUs_ - nowMs * 1000;
    out->push_back({atUs, {}, 0, 0, true});
    return;
  }
  if (faults.xoffMs > 0) {
    out->push_back({lineFreeUs_ - nowMs * 1000, {}, 0, faults.xoffMs});
    faults.xoffMs = 0;
  }
}

void Transmitter::Schedule(std::string bytes, uint64_t delayUs, uint32_t perByteUs, uint64_t nowMs,
                           std::vector<Emission>* out) {
  const uint64_t nowUs = nowMs * 1000;
  const uint64_t ready = std::max(nowUs, readyUs_) + delayUs;
  const uint64_t start = pace_ ? std::max(ready, lineFreeUs_) : ready;
  const uint32_t spacing = std::max(perByteUs, byteUs_);
  // Needs at least one byte, as size() - 1 is unsigned; Answer therefore skips an empty frame.
  lineFreeUs_ = start + (bytes.size() - 1) * uint64_t(spacing) + byteUs_;
  out->push_back({start - nowUs, std::move(bytes), spacing, 0});
}

}  // namespace vprinter
