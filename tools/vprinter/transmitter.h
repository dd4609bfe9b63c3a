// The sending side shared by the devices: answer frames shaped by the faults that apply to
// them, and every byte timed at the line speed when pacing is on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/faults.h"

namespace vprinter {

// Bytes to send, or a pause of the other side's output (XOFF ... XON).
struct Emission {
  uint64_t atUs = 0;       // from the moment the input arrived
  std::string bytes;       // empty for a pause
  uint32_t perByteUs = 0;  // spacing of the bytes after the first
  uint32_t holdMs = 0;     // a pause: the other side stops sending for this long from atUs
  bool hangUp = false;     // the line goes away at atUs
};

class Transmitter {
 public:
  void SetPacing(bool on, uint32_t baud);
  // The time one byte takes on the line; 0 unpaced.
  uint32_t ByteUs() const { return byteUs_; }
  // Nothing scheduled from now on leaves before `us` (device time): the request it answers has
  // not fully arrived, or the device is still thinking.
  void NotBefore(uint64_t us) { readyUs_ = us; }

  // ESC 'P' body [checksum] ESC '\', delayed, garbled or trickled as `faults` say (each fault
  // used counts down); the status fault sends `statusByte` that often before it.
  void Answer(std::string_view body, bool checksummed, uint8_t statusByte, Faults& faults,
              uint64_t nowMs, std::vector<Emission>* out);
  // Bytes that leave as they are, `delayUs` from now (or from when the device is ready),
  // `perByteUs` apart.
  void Schedule(std::string bytes, uint64_t delayUs, uint32_t perByteUs, uint64_t nowMs,
                std::vector<Emission>* out);

 private:
  bool pace_ = false;
  uint32_t byteUs_ = 0;
  uint64_t lineFreeUs_ = 0;  // when the last byte scheduled so far has left
  uint64_t readyUs_ = 0;
};

}  // namespace vprinter
