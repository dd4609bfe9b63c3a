// The serial ports this computer has, with what the system knows of each, and whether another
// program holds it. One backend per system (serial_ports_posix.cpp, serial_ports_windows.cpp):
//
//   - Linux: the ports /sys/class/tty lists with a device behind them, and the /dev/ttyS*,
//     /dev/ttyUSB* and /dev/ttyACM* nodes; the legacy ttyS ports with no UART behind them
//     (serial8250's placeholders, type 0 / PORT_UNKNOWN) are left out. Their /dev/serial/by-id
//     names, and for a USB device its vendor and product ids and strings from sysfs. The roots
//     are /sys and /dev, or PARAGON_SYSFS_ROOT and PARAGON_DEV_ROOT where set (for tests, on a
//     tree of their own).
//   - Windows: the registry's serial map (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), with the friendly
//     name and the USB ids SetupAPI knows of the port; the COMn names QueryDosDevice knows that
//     the map lacks (under Wine, the map may lack the ports Wine maps).
//
// "In use" is what keeps the library from opening the port: on POSIX the line locked (flock) or
// made exclusive (TIOCEXCL) by another program, on Windows opened without sharing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace paragon::tools::sys {

struct UsbDevice {
  std::string vendorId, productId;            // four hex digits, lower case
  std::string manufacturer, product, serial;  // empty where the device tells none
};

enum class PortState {
  kFree,      // the library can open it
  kInUse,     // another program holds it
  kNoAccess,  // this user may not open it
  kUnusable,  // it cannot be opened for another reason (no device behind it, not a serial line)
};

struct SerialPort {
  std::string name;                  // as the library takes it: "/dev/ttyUSB0", "COM3"
  std::vector<std::string> aliases;  // Linux: its /dev/serial/by-id names
  std::string description;           // Windows: its friendly name ("USB Serial Port (COM3)")
  std::string device;                // Linux: its driver (ftdi_sio); Windows: \Device\Serial0
  std::optional<UsbDevice> usb;
  PortState state = PortState::kFree;
  std::string why;  // for a port that is not free, why, in port_problem.h's words
};

// Every serial port, in order of its name (ttyS2 before ttyS10, COM2 before COM10).
std::vector<SerialPort> ListSerialPorts();

// "free", "in use", "no access", "unusable".
inline const char* StateText(PortState state) {
  switch (state) {
    case PortState::kFree:
      return "free";
    case PortState::kInUse:
      return "in use";
    case PortState::kNoAccess:
      return "no access";
    case PortState::kUnusable:
      break;
  }
  return "unusable";
}

}  // namespace paragon::tools::sys
