// The command execution cycle and the timeout dialog.
#pragma once

#include <cstdint>

#include "protocol/request_frame.h"
#include "protocol/response_frame.h"

namespace paragon {

// Time limits for the first byte of an answer.
constexpr uint32_t kCommandLimitMs = 7000;
constexpr uint32_t kReportLimitMs = 100000;

// Send, wait, resend on the dialog's No, decode a data reply, confirm by ENQ. Clears the reply
// description whenever it ends.
int Cmd_Execute(RequestFrame& request, ResponseFrame& response, uint32_t limitMs);

// What commands call: the process-wide frames.
int Execute(uint32_t limitMs);

}  // namespace paragon
