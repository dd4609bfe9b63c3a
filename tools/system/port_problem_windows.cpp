#include <windows.h>

#include <cstdio>

#include "system/port_problem.h"
#include "system/windows_text.h"

namespace paragon::tools::sys {

namespace {

bool IsComPort(const std::string& name) {
  unsigned n = 0;
  char rest = 0;
  return std::sscanf(name.c_str(), "COM%u%c", &n, &rest) == 1 && n >= 1;
}

// The name Windows opens: "COM10" and above only in the device namespace, which serves them all.
std::string DevicePath(const std::string& name) {
  return IsComPort(name) ? "\\\\.\\" + name : name;
}

}  // namespace

std::string WhyPortCannotOpen(const std::string& name) {
  const std::string path = DevicePath(name);
  const HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return name + ": no such port (the Device Manager lists the COM ports)";
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        return name + ": another program holds it";
      default:
        return name + ": the serial port cannot be opened (error " +
               std::to_string(error) + ")";
    }
  }
  DCB line{};
  line.DCBlength = sizeof line;
  const bool serial = GetCommState(port, &line) && SetCommState(port, &line);
  const DWORD error = GetLastError();
  CloseHandle(port);
  // A COM port that takes no line settings has no device behind it (under Wine, a COM port
  // whose link leads nowhere opens the machine's serial device of that number, often none).
  if (!serial && !IsComPort(name)) return name + ": not a serial port";
  if (!serial) {
    return name + ": no device behind the port takes a serial line's settings (" +
           ErrorText(error) + "): is the printer's adapter plugged in?";
  }
  return name + ": the serial port cannot be opened";
}

}  // namespace paragon::tools::sys
