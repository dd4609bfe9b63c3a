// The virtual printer's device model: bytes from the line go in with the time they arrived, and
// the bytes to send back come out with their timing. It knows nothing of the transport; the
// adapters (fake wire, pty) carry the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/command_set.h"
#include "vprinter/faults.h"
#include "vprinter/frame.h"
#include "vprinter/line_device.h"
#include "vprinter/paper.h"
#include "vprinter/state.h"
#include "vprinter/transmitter.h"

namespace vprinter {

struct DeviceOptions {
  Generation generation = Generation::kNew;
  DateTime clock{2024, 5, 23, 14, 30, 0};  // at power-on
  int errorMode = 3;
  bool pace = false;  // send at the line speed instead of all at once
  uint32_t baud = 9600;
  uint32_t thinkMs = 0;  // before each answer
};

class Device final : public LineDevice {
 public:
  static constexpr uint8_t kPaperOutFlag = 0x02;

  explicit Device(const DeviceOptions& options = {}, uint64_t nowMs = 0);

  PrinterState& state() { return state_; }
  Faults& faults() override { return faults_; }
  PaperRoll& paper() override { return paper_; }

  struct Counters {
    uint64_t frames = 0, refused = 0, unheard = 0;
  };
  const Counters& counters() const { return counters_; }

 private:
  void OnFrame(const std::string& inner, uint64_t nowMs, std::vector<Emission>* out) override;
  uint8_t EnqByte() const override { return state_.EnqByte(); }
  // Paper out shows in DLE flag bit 1, beside the flags a test sets.
  uint8_t DleByte() const override {
    return uint8_t(state_.DleByte() | (faults_.PaperOut() ? kPaperOutFlag : 0));
  }
  // Runs the command; without paper one that would print is refused and changes nothing.
  Outcome Carry(Handler handler, const Request& request, uint64_t nowMs);
  void SendAnswer(std::string body, bool checksummed, uint64_t nowMs, std::vector<Emission>* out);

  PrinterState state_;
  Faults faults_;
  PaperRoll paper_;
  Counters counters_;
};

}  // namespace vprinter
