// What each native backend (posix/, win32/) provides behind the hooks of platform.h.
#pragma once

#include "platform/platform.h"

namespace paragon::platform::native {
std::unique_ptr<SerialLine> OpenSerialLine(const char* name);
uint32_t TickMs();
void SleepMs(uint32_t ms);
}  // namespace paragon::platform::native
