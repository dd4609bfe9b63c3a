// Port names as callers give them ("COM3", a device path) turned into what each system opens.
#pragma once

#include <cstdio>
#include <string>

namespace paragon::platform {

// The n of "COMn" (n >= 1, nothing after it), or 0 for any other name.
inline unsigned ComPortNumber(const char* name) {
  unsigned n = 0;
  char rest = 0;
  return std::sscanf(name, "COM%u%c", &n, &rest) == 1 ? n : 0;
}

// POSIX: "COMn" is the n-th serial port, /dev/ttyS(n-1); any other name is a device path.
inline std::string PosixDevicePath(const char* name) {
  const unsigned n = ComPortNumber(name);
  return n ? "/dev/ttyS" + std::to_string(n - 1) : std::string(name);
}

// Windows opens "COM1" to "COM9" by their plain names only; from COM10 on the device namespace
// form "\\.\COM10" is required, and it serves every port, so any "COMn" gets it.
inline std::string Win32DevicePath(const char* name) {
  return ComPortNumber(name) ? "\\\\.\\" + std::string(name) : std::string(name);
}

}  // namespace paragon::platform
