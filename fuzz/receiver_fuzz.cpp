// Any bytes from the line, in any timing, into the response receiver, the splitter and the reply
// decoder: nothing may be read or written outside the receive buffer and the output record.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "platform/fake/wire.h"

namespace {
int PARAGON_CDECL GiveUp() {
  return 2;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Listening (0x40) waits without limit for a frame to end, so it gets only what it can finish.
  static constexpr uint8_t kFlags[] = {0x04, 0x05, 0x06, 0x07, 0x84, 0x86, 0x87};
  const uint8_t flags = kFlags[data[0] % sizeof kFlags];
  const bool replyExpected = data[0] & 0x80;
  const uint32_t spacingMs = data[1] % 64;
  paragon::fake::Wire wire;
  SetTimeoutDialogFunc(GiveUp);
  if (Port_Open("COM1", 9600) != 0) return 0;
  wire.Deliver(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), 0, spacingMs);

  paragon::ResponseFrame& response = paragon::Lib().link.response;
  if (response.Receive(flags, replyExpected, 1000) == 0 && replyExpected) {
    // Describe the reply with arbitrary type bytes taken from the input.
    const uint32_t count = response.FieldCount();
    std::vector<uint8_t> types(count);
    for (uint32_t i = 0; i < count; ++i) types[i] = data[i % size];
    std::vector<uint8_t> out(count * sizeof(void*));
    const paragon::ReplyDescription description{types.data(), count, out.data()};
    (void)response.Decode(flags, &description);
  }
  (void)Port_Close();
  return 0;
}
