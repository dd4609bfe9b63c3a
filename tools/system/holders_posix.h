// Which programs hold a device or a socket, as /proc tells this user: for saying who is in the
// way of a serial port or of an HTTP port (POSIX backends only).
#pragma once

#include <sys/types.h>

#include <set>
#include <string>

namespace paragon::tools::sys {

// Processes other than this one with a descriptor whose link reads as one of `targets`
// ("/dev/ttyUSB0", "socket:[4242]"), among those this user may look at.
std::set<pid_t> ProcessesHolding(const std::set<std::string>& targets);

// "name (process N), name (process M)"; empty for none.
std::string ProcessList(const std::set<pid_t>& pids);

}  // namespace paragon::tools::sys
