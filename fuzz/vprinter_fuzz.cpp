// Any bytes, in pieces of any size, into the virtual printer's device models: the printer of
// either generation, or the second family's device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "device.h"
#include "second_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vprinter::DeviceOptions options;
  options.generation = data[0] & 1 ? vprinter::Generation::kOld : vprinter::Generation::kNew;
  std::unique_ptr<vprinter::LineDevice> device;
  if (data[0] & 2) {
    device = std::make_unique<vprinter::SecondDevice>();
  } else {
    device = std::make_unique<vprinter::Device>(options);
  }
  uint64_t now = 0;
  size_t i = 1;
  while (i < size) {
    const size_t piece = 1 + data[i] % 48;
    const size_t n = piece < size - i ? piece : size - i;
    (void)device->Receive(std::string_view(reinterpret_cast<const char*>(data) + i, n), now);
    now += data[i] * 40u;  // up to about 10 s between pieces: frames may go stale
    i += n;
  }
  return 0;
}
