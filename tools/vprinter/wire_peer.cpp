#include "vprinter/wire_peer.h"

namespace vprinter {
namespace {

// The wire counts whole milliseconds; a byte never arrives before it was sent.
uint32_t CeilMs(uint64_t us) {
  return uint32_t((us + 999) / 1000);
}

}  // namespace

void WirePeer::OnReceive(paragon::fake::Wire& wire, std::string_view bytes) {
  Deliver(wire, device_.Receive(bytes, wire.Now()));
}

void WirePeer::SendUnsolicited(paragon::fake::Wire& wire) {
  Deliver(wire, device_.TakeUnsolicited(wire.Now()));
}

void WirePeer::Deliver(paragon::fake::Wire& wire, const std::vector<Emission>& emissions) {
  for (const Emission& e : emissions) {
    if (e.hangUp) continue;  // the fake wire has no hang-up
    if (e.holdMs > 0) {
      wire.HoldOutputUntil(wire.Now() + CeilMs(e.atUs) + e.holdMs);
    } else if (e.perByteUs % 1000 == 0 && e.atUs % 1000 == 0) {
      wire.Deliver(e.bytes, CeilMs(e.atUs), e.perByteUs / 1000);
    } else {
      for (size_t i = 0; i < e.bytes.size(); ++i) {
        wire.Deliver(e.bytes.substr(i, 1), CeilMs(e.atUs + i * e.perByteUs));
      }
    }
  }
}

}  // namespace vprinter
