/*
 * Checks the mapping of port names to device paths for both systems with one shared table.
 */
#include "platform/device_name.h"

#include <gtest/gtest.h>

namespace paragon::platform {
namespace {

TEST(DeviceName, ComPortsMapToEachSystemsDevicesOtherNamesPassThrough) {
  // COM12 becomes ttyS11 because the POSIX devices count from 0. COM0, COM3x and a bare COM are
  // not port names and stay unchanged.
  struct Case {
    const char* name;
    const char* posix;
    const char* win32;
  } cases[] = {
      {"COM1", "/dev/ttyS0", "\\\\.\\COM1"},
      {"COM12", "/dev/ttyS11", "\\\\.\\COM12"},
      {"COM0", "COM0", "COM0"},
      {"COM3x", "COM3x", "COM3x"},
      {"COM", "COM", "COM"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"\\\\.\\COM5", "\\\\.\\COM5", "\\\\.\\COM5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PosixDevicePath(c.name), c.posix) << c.name;
    EXPECT_EQ(Win32DevicePath(c.name), c.win32) << c.name;
  }
}

}  // namespace
}  // namespace paragon::platform
