#include "vprinter/line_device.h"

#include <algorithm>

namespace vprinter {

std::vector<Emission> LineDevice::Receive(std::string_view bytes, uint64_t nowMs) {
  // Whatever this input brings is answered once its last byte has arrived, and thought over.
  const uint64_t nowUs = nowMs * 1000;
  inputFreeUs_ = std::max(inputFreeUs_, nowUs) + bytes.size() * transmitter_.ByteUs();
  transmitter_.NotBefore(inputFreeUs_ + thinkUs_);
  std::vector<Emission> out;
  std::vector<LineEvent> events;
  assembler_.Feed(bytes, nowMs, &events);
  for (const LineEvent& e : events) {
    if (e.kind == LineEvent::kFrame) {
      OnFrame(e.inner, nowMs, &out);
    } else if (e.control == kEnq || e.control == kDle) {
      const uint8_t status = e.control == kEnq ? EnqByte() : DleByte();
      transmitter_.Schedule(std::string(1, char(status)), 0, 0, nowMs, &out);
    } else {
      OnControl(e.control, nowMs, &out);
    }
  }
  return out;
}

}  // namespace vprinter
