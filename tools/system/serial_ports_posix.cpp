#include <fcntl.h>
#ifdef __linux__
#include <linux/serial.h>
#endif
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <tuple>

#include "system/port_problem.h"
#include "system/serial_ports.h"

namespace paragon::tools::sys {

namespace {

namespace fs = std::filesystem;

fs::path Root(const char* variable, const char* fallback) {
  const char* set = std::getenv(variable);
  return fs::path(set && *set ? set : fallback);
}

// The first line of a sysfs attribute, without its line end; empty where there is none.
std::string Attribute(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

// The path a link leads to, every link followed; empty where it leads nowhere.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  return error ? fs::path() : real;
}

// The name of the driver a sysfs tty's device is bound to ("ftdi_sio", "serial8250", "serial").
// Since Linux 6.5 a UART's tty hangs from the serial core's own port and controller devices (bus
// serial-base, drivers "port" and "ctrl"): the driver named is the UART's, above them.
std::string Driver(const fs::path& ttyDir) {
  fs::path at = Resolved(ttyDir / "device");
  for (int level = 0; level < 3 && !at.empty(); ++level, at = at.parent_path()) {
    const fs::path driver = Resolved(at / "driver");
    if (driver.empty()) return "";
    if (driver.parent_path().parent_path().filename() != "serial-base") {
      return driver.filename().string();
    }
  }
  return "";
}

// The USB device a sysfs tty hangs from: the nearest of its device's parents, inside the sysfs
// root, that has USB ids.
std::optional<UsbDevice> Usb(const fs::path& ttyDir, const fs::path& sysfs) {
  const fs::path root = Resolved(sysfs);
  fs::path at = Resolved(ttyDir / "device");
  if (root.empty()) return std::nullopt;
  while (!at.empty() && at != root && at.has_relative_path() &&
         std::mismatch(root.begin(), root.end(), at.begin(), at.end()).first == root.end()) {
    std::error_code error;
    if (fs::exists(at / "idVendor", error) && fs::exists(at / "idProduct", error)) {
      UsbDevice usb;
      usb.vendorId = Attribute(at / "idVendor");
      usb.productId = Attribute(at / "idProduct");
      for (std::string* id : {&usb.vendorId, &usb.productId}) {
        std::transform(id->begin(), id->end(), id->begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
      }
      usb.manufacturer = Attribute(at / "manufacturer");
      usb.product = Attribute(at / "product");
      usb.serial = Attribute(at / "serial");
      return usb;
    }
    at = at.parent_path();
  }
  return std::nullopt;
}

// A legacy 8250 port with no UART behind it: the kernel makes ttyS0 to ttyS3 (or more) whether
// the machine has them or not. sysfs tells its UART type where the kernel is new enough
// (0: PORT_UNKNOWN); else the serial driver does, asked through the device.
bool NoUart(const fs::path& ttyDir, bool inSysfs, const std::string& name, const fs::path& device) {
  const std::string type = inSysfs ? Attribute(ttyDir / "type") : "";
  if (type == "0") return true;
  if (!type.empty() || name.rfind("ttyS", 0) != 0) return false;
  if (inSysfs && Driver(ttyDir) != "serial8250") return false;
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EIO || errno == ENXIO || errno == ENODEV;
#ifdef __linux__
  serial_struct serial{};
  const bool unknown = ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.type == PORT_UNKNOWN;
#else
  const bool unknown = false;
#endif
  close(fd);
  return unknown;
}

// Whether the library could open the port now: it opens the line without blocking and locks
// it, as port_problem_posix.cpp looks again at a port the library failed to open.
void Look(SerialPort& port) {
  const int fd = open(port.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const bool terminal = isatty(fd);
    const bool locked = terminal && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // the lock goes with it
    if (terminal && !locked) return;
    port.state = terminal ? PortState::kInUse : PortState::kUnusable;
  } else {
    port.state = errno == EBUSY    ? PortState::kInUse
                 : errno == EACCES ? PortState::kNoAccess
                                   : PortState::kUnusable;
  }
  port.why = WhyPortCannotOpen(port.name);
  const std::string prefix = port.name + ": ";
  if (port.why.rfind(prefix, 0) == 0) port.why.erase(0, prefix.size());
}

// "ttyS10" sorts as ("ttyS", 10), after ("ttyS", 2).
std::tuple<std::string, long, std::string> SortKey(const std::string& name) {
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  const std::string number = name.substr(digits);
  return {name.substr(0, digits), number.empty() ? -1 : std::atol(number.c_str()), name};
}

}  // namespace

std::vector<SerialPort> ListSerialPorts() {
  const fs::path sysfs = Root("PARAGON_SYSFS_ROOT", "/sys");
  const fs::path dev = Root("PARAGON_DEV_ROOT", "/dev");
  const fs::path classTty = sysfs / "class" / "tty";

  // The names to look at: sysfs's ttys with a device behind them (true), and the usual serial
  // device nodes sysfs does not name (false); sysfs's ttys without a device are consoles and
  // pseudo-terminals.
  std::map<std::string, bool> names;
  std::map<std::string, bool> virtualTtys;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(classTty, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code missing;
    if (fs::exists(entry.path() / "device", missing)) {
      names[name] = true;
    } else {
      virtualTtys[name] = true;
    }
  }
  static const std::regex kSerialNode("tty(S|USB|ACM)[0-9]+");
  for (const auto& entry : fs::directory_iterator(dev, error)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, kSerialNode) && !names.count(name) && !virtualTtys.count(name)) {
      names[name] = false;
    }
  }

  // /dev/serial/by-id: the stable names of the USB adapters, by where they lead.
  std::multimap<fs::path, std::string> byId;
  const fs::path idDir = dev / "serial" / "by-id";
  for (const auto& entry : fs::directory_iterator(idDir, error)) {
    const fs::path target = Resolved(entry.path());
    if (!target.empty()) byId.emplace(target, entry.path().string());
  }

  std::vector<std::pair<std::tuple<std::string, long, std::string>, SerialPort>> found;
  for (const auto& [name, inSysfs] : names) {
    const fs::path node = dev / name;
    const fs::path real = Resolved(node);
    if (real.empty()) continue;  // no device node: nothing to open
    const fs::path ttyDir = classTty / name;
    if (NoUart(ttyDir, inSysfs, name, node)) continue;
    SerialPort port;
    port.name = node.string();
    if (inSysfs) {
      port.device = Driver(ttyDir);
      port.usb = Usb(ttyDir, sysfs);
    }
    const auto [from, to] = byId.equal_range(real);
    for (auto it = from; it != to; ++it) port.aliases.push_back(it->second);
    std::sort(port.aliases.begin(), port.aliases.end());
    Look(port);
    found.emplace_back(SortKey(name), std::move(port));
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SerialPort> ports;
  for (auto& [key, port] : found) ports.push_back(std::move(port));
  return ports;
}

}  // namespace paragon::tools::sys
