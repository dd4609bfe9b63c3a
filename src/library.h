// The library's process-wide objects, owned in one place so that their order is defined:
// created at load in declaration order, destroyed at unload in reverse.
#pragma once

#include <cstdint>

#include "port/serial_port.h"

namespace paragon {

struct Library {
  SerialPort port;
  // The printer's last reported error: command characters in bits 31-24 and 23-16, its error
  // number in bits 15-0.
  uint32_t deviceError = 0;

  ~Library();
};

Library& Lib();

}  // namespace paragon
