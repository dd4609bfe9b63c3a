// The link to the printer: the port and the two frames that carry one command at a time, and the
// printer's last reported error. Everything below the exported functions works on a Link (or on
// the part of it that it needs) handed to it by its caller; the library's own one is
// Lib().link, reached only in src/exports/. Tests make their own.
#pragma once

#include <cstdint>

#include "port/serial_port.h"
#include "protocol/request_frame.h"
#include "protocol/response_frame.h"

namespace paragon {

// DeviceError taken apart: the two code characters of the command the printer refused and the
// printer's error number.
struct DeviceErrorParts {
  char command1;
  char command2;
  uint16_t number;
};
constexpr DeviceErrorParts SplitDeviceError(uint32_t deviceError) {
  return {char(deviceError >> 24), char(deviceError >> 16), uint16_t(deviceError)};
}

struct Link {
  SerialPort port;
  // The printer's last reported error: command characters in bits 31-24 and 23-16, its error
  // number in bits 15-0. Cleared when a command is set up and when a data reply is split.
  uint32_t deviceError = 0;
  RequestFrame request{port, deviceError};
  ResponseFrame response{port, deviceError};

  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
};

}  // namespace paragon
