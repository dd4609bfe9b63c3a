/*
 * Goes through the steps of opening a serial port again and turns the first one that fails into a
 * sentence. The name becomes a device path, which is looked up, opened, tested for being a
 * terminal and locked. A refused permission leads to a hint naming a group, a port held elsewhere
 * to a search for the processes holding it. Each answer starts with the device path and a colon.
 */
#include "system/port_problem.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "system/holders_posix.h"

namespace paragon::tools::sys {

namespace {

// The library's own mapping of the Windows names.
std::string DevicePath(const std::string& name) {
  unsigned n = 0;
  char tail = 0;
  // The %c catches anything after the digits: COM3 converts one item and becomes /dev/ttyS2, while
  // COM3x converts two and is kept as given, as is COM0.
  if (std::sscanf(name.c_str(), "COM%u%c", &n, &tail) == 1 && n >= 1) {
    return "/dev/ttyS" + std::to_string(n - 1);
  }
  return name;
}

// Processes holding a lock on the device's inode, as /proc/locks tells:
// "1: FLOCK  ADVISORY  WRITE 4242 00:19:5 0 EOF".
std::set<pid_t> LockHolders(const struct stat& device) {
  std::set<pid_t> out;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, place;
    long pid = 0;
    // The line of a process still waiting for a lock has "->" after its number, so the pid meets a
    // word and the line is skipped.
    if (!(fields >> number >> kind >> mode >> access >> pid >> place)) continue;
    unsigned deviceMajor = 0, deviceMinor = 0;
    unsigned long inode = 0;
    if (std::sscanf(place.c_str(), "%x:%x:%lu", &deviceMajor, &deviceMinor, &inode) != 3) continue;
    if (deviceMajor == major(device.st_dev) && deviceMinor == minor(device.st_dev) &&
        inode == device.st_ino && pid != getpid()) {
      out.insert(pid_t(pid));
    }
  }
  return out;
}

std::string Holders(const std::string& path, const struct stat& device) {
  std::set<pid_t> holders = LockHolders(device);
  // Only when the lock table names nobody are the processes looked for by the device's resolved
  // path.
  if (holders.empty()) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) holders = ProcessesHolding({real});
  }
  if (holders.empty()) return "another program holds it";
  return "in use by " + ProcessList(holders);
}

std::string PermissionHint(const struct stat& device) {
  const group* owner = getgrgid(device.st_gid);
  const std::string name = owner ? owner->gr_name : "dialout";
  return "permission denied: add your user to the group " + name + " (sudo usermod -aG " + name +
         " $USER), then log in again";
}

}  // namespace

std::string WhyPortCannotOpen(const std::string& name) {
  const std::string path = DevicePath(name);
  struct stat device {};
  if (stat(path.c_str(), &device) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return path + ": no such device";
    if (errno == EACCES) return path + ": " + PermissionHint(device);
    return path + ": " + std::strerror(errno);
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the port from becoming
  // this process's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES) return path + ": " + PermissionHint(device);
    if (error == EBUSY) return path + ": " + Holders(path, device);
    if (error == ENXIO || error == ENODEV) return path + ": no such device (nothing behind it)";
    return path + ": " + std::strerror(error);
  }
  // The library locks the line as it opens it; another program holding that lock holds the port.
  const bool terminal = isatty(fd);
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  if (!terminal) return path + ": not a serial port";
  if (locked) return path + ": " + Holders(path, device);
  return path + ": the serial port cannot be opened";
}

}  // namespace paragon::tools::sys
