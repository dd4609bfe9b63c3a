// What the transports (fake wire, pseudo-terminal) see of a device on the line: bytes in with
// the time they arrived, bytes out with their timing. The printer and the second family's
// device both are one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "paper.h"

namespace vprinter {

// Bytes to send, or a pause of the other side's output (XOFF ... XON).
struct Emission {
  uint64_t atUs = 0;       // from the moment the input arrived
  std::string bytes;       // empty for a pause
  uint32_t perByteUs = 0;  // spacing of the bytes after the first
  uint32_t holdMs = 0;     // a pause: the other side stops sending for this long from atUs
};

class LineDevice {
 public:
  virtual ~LineDevice() = default;

  virtual std::vector<Emission> Receive(std::string_view bytes, uint64_t nowMs) = 0;
  // What the device sends on its own, queued since the last call, from `nowMs` on.
  virtual std::vector<Emission> TakeUnsolicited(uint64_t nowMs) {
    (void)nowMs;
    return {};
  }
  virtual Faults& faults() = 0;
  virtual PaperRoll& paper() = 0;
  virtual void SetPacing(bool on, uint32_t baud) = 0;
  // A line typed on the program's console: a fault switch, or an order of the device's own.
  // Empty, or what is wrong with it.
  virtual std::string Console(std::string_view line) { return ApplyFault(faults(), line); }
  // The console's orders beyond the fault switches, for --help.
  virtual const char* ConsoleHelp() const { return ""; }
};

}  // namespace vprinter
