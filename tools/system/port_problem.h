// Why a serial port cannot be opened, in words a shop can act on: the device is missing, the
// user may not open it (and how to be allowed), or another program holds it (and which one,
// where the system tells). One backend per system (port_problem_posix.cpp,
// port_problem_windows.cpp), for every program that opens the printer's port: the command-line
// tool and the agent say it in the same words.
#pragma once

#include <string>

namespace paragon::tools::sys {

// `name` as given to the library ("COM1", "/dev/ttyUSB0", a pseudo-terminal's path). Looks
// again at the device after the library failed to open it or to set its line.
std::string WhyPortCannotOpen(const std::string& name);

}  // namespace paragon::tools::sys
