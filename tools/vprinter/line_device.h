// What the transports (fake wire, pseudo-terminal) see of a device on the line: bytes in with
// the time they arrived, bytes out with their timing. The printer and the second family's
// device both are one; they share the reading of the line and the status queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/faults.h"
#include "vprinter/frame.h"
#include "vprinter/paper.h"
#include "vprinter/transmitter.h"

namespace vprinter {

class LineDevice {
 public:
  virtual ~LineDevice() = default;

  // Frames go to OnFrame; ENQ and DLE are answered at once with the status bytes; the other
  // control bytes go to OnControl.
  std::vector<Emission> Receive(std::string_view bytes, uint64_t nowMs);
  // What the device sends on its own, queued since the last call, from `nowMs` on.
  virtual std::vector<Emission> TakeUnsolicited(uint64_t nowMs) {
    (void)nowMs;
    return {};
  }
  virtual Faults& faults() = 0;
  virtual PaperRoll& paper() = 0;
  // Paced, the device keeps the line speed both ways: its answers leave a byte at a time, and
  // what it receives counts as arrived when its last byte would have come at that speed (a
  // program's writes reach a pseudo-terminal at once, a real line takes its time).
  void SetPacing(bool on, uint32_t baud) { transmitter_.SetPacing(on, baud); }
  // How long the device thinks before it answers what it received.
  void SetThinkTime(uint32_t ms) { thinkUs_ = uint64_t(ms) * 1000; }
  // A line typed on the program's console: a fault switch, or an order of the device's own.
  // Empty, or what is wrong with it.
  virtual std::string Console(std::string_view line) { return ApplyFault(faults(), line); }
  // The console's orders beyond the fault switches, for --help.
  virtual const char* ConsoleHelp() const { return ""; }

 protected:
  virtual void OnFrame(const std::string& inner, uint64_t nowMs, std::vector<Emission>* out) = 0;
  virtual uint8_t EnqByte() const = 0;
  virtual uint8_t DleByte() const = 0;
  // BEL, CAN, ACK and NAK: no answer unless the device has one.
  virtual void OnControl(uint8_t byte, uint64_t nowMs, std::vector<Emission>* out) {
    (void)byte, (void)nowMs, (void)out;
  }

  Transmitter transmitter_;

 private:
  FrameAssembler assembler_;
  uint64_t inputFreeUs_ = 0;  // paced: when the last byte received so far has arrived
  uint64_t thinkUs_ = 0;
};

}  // namespace vprinter
