// Why a serial port cannot be opened, in words a shop can act on: the device is missing, the
// user may not open it (and how to be allowed), or another program holds it (and which one,
// where the system tells).
#pragma once

#include <string>

namespace paragon::tools {

// `name` as given to the library ("COM1", "/dev/ttyUSB0", a pseudo-terminal's path). Looks
// again at the device after the library failed to open it.
std::string WhyPortCannotOpen(const std::string& name);

}  // namespace paragon::tools
