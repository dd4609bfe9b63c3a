// Puts the device model on the fake serial line of the unit tests: what the library writes goes
// to the device at the wire's virtual time, and the answers arrive with their timing.
//
//   paragon::fake::Wire wire;
//   vprinter::Device device;          // its clock starts at the wire's time 0
//   vprinter::WirePeer peer(device);
//   wire.Attach(&peer);
#pragma once

#include "device.h"
#include "platform/fake/wire.h"

namespace vprinter {

class WirePeer final : public paragon::fake::Peer {
 public:
  explicit WirePeer(Device& device) : device_(device) {}
  void OnReceive(paragon::fake::Wire& wire, std::string_view bytes) override;

 private:
  Device& device_;
};

}  // namespace vprinter
