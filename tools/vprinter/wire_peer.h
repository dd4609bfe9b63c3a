// Puts the device model on the fake serial line of the unit tests: what the library writes goes
// to the device at the wire's virtual time, and the answers arrive with their timing.
//
//   paragon::fake::Wire wire;
//   vprinter::Device device;          // its clock starts at the wire's time 0 (or a SecondDevice)
//   vprinter::WirePeer peer(device);
//   wire.Attach(&peer);
#pragma once

#include "platform/fake/wire.h"
#include "vprinter/line_device.h"

namespace vprinter {

class WirePeer final : public paragon::fake::Peer {
 public:
  explicit WirePeer(LineDevice& device) : device_(device) {}
  void OnReceive(paragon::fake::Wire& wire, std::string_view bytes) override;
  // Puts on the wire what the device has queued to send on its own, from the wire's now.
  void SendUnsolicited(paragon::fake::Wire& wire);

 private:
  void Deliver(paragon::fake::Wire& wire, const std::vector<Emission>& emissions);

  LineDevice& device_;
};

}  // namespace vprinter
