// Switches the caller sets in the environment before loading the library. Read through the
// system, not the C runtime, so that it is safe while the DLL is being loaded.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace paragon::platform {

bool EnvironmentSwitchOn(const char* name) {
  char value[4];
  const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  return length == 1 && std::strcmp(value, "1") == 0;
}

}  // namespace paragon::platform
