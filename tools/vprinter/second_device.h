// The device of the second command family: it speaks the alternate framing (code first, the
// alternate field ends, amounts without their point, checksums both ways), answers a frame it
// cannot read with NAK and a NAK with its last frame again, keeps a record store, totals and a
// status, and sends messages of its own when told to.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/faults.h"
#include "vprinter/frame.h"
#include "vprinter/line_device.h"
#include "vprinter/paper.h"
#include "vprinter/second_state.h"
#include "vprinter/transmitter.h"

namespace vprinter {

class SecondDevice final : public LineDevice {
 public:
  std::vector<Emission> TakeUnsolicited(uint64_t nowMs) override;
  Faults& faults() override { return faults_; }
  PaperRoll& paper() override { return paper_; }
  // Besides the fault switches: message CODE FIELD...
  std::string Console(std::string_view line) override;
  const char* ConsoleHelp() const override;

  // Queues a message to send on its own: "*H", "*B", "*S", "*C", "*E" or "*X" with its fields,
  // amounts as digits without their point. Empty, or what is wrong with it.
  std::string QueueMessage(std::string_view code, const std::vector<std::string>& fields);

  SecondState& state() { return state_; }

  struct Counters {
    uint64_t frames = 0, refused = 0, unheard = 0, naksSent = 0, resent = 0;
  };
  const Counters& counters() const { return counters_; }

 private:
  void OnFrame(const std::string& inner, uint64_t nowMs, std::vector<Emission>* out) override;
  uint8_t EnqByte() const override { return state_.EnqByte(); }
  uint8_t DleByte() const override { return state_.DleByte(); }
  // NAK: the last frame again.
  void OnControl(uint8_t byte, uint64_t nowMs, std::vector<Emission>* out) override;
  // Sends a frame and keeps it for a NAK.
  void SendFrame(std::string body, uint64_t nowMs, std::vector<Emission>* out);
  void SendNak(uint64_t nowMs, std::vector<Emission>* out);
  void Resend(uint64_t nowMs, std::vector<Emission>* out);

  SecondState state_;
  Faults faults_;
  PaperRoll paper_;
  Counters counters_;
  // What a NAK asks for again: the last frame's body, or (nullopt) the NAK the device sent
  // for a frame it could not read.
  std::optional<std::string> last_;
  bool sentAnything_ = false;
  std::deque<std::string> outbox_;
};

}  // namespace vprinter
