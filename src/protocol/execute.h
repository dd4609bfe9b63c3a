// The command execution cycle.
#pragma once

#include <cstdint>

#include "protocol/link.h"

namespace paragon {

// Time limits for the first byte of an answer.
constexpr uint32_t kCommandLimitMs = 7000;
constexpr uint32_t kReportLimitMs = 100000;

// Sends the command set up in link.request, waits, resends on the dialog's No, decodes a data
// reply, confirms by ENQ. Clears the reply description whenever it ends.
int Cmd_Execute(Link& link, uint32_t limitMs);

}  // namespace paragon
