// The library's process-wide objects, owned in one place so that their order is defined:
// created at load in declaration order, destroyed at unload in reverse.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"
#include "port/serial_port.h"
#include "protocol/request_frame.h"
#include "protocol/response_frame.h"

namespace paragon {

struct Library {
  SerialPort port;
  RequestFrame request;
  ResponseFrame response;
  // The printer's last reported error: command characters in bits 31-24 and 23-16, its error
  // number in bits 15-0.
  uint32_t deviceError = 0;
  // Asked when the printer stays silent: 6 wait again, 7 resend, anything else give up.
  TimeoutDialogFunc timeoutDialog;

  Library();
  ~Library();
};

Library& Lib();

}  // namespace paragon
