// Switches the caller sets in the environment before loading the library.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace paragon::platform {

bool EnvironmentSwitchOn(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace paragon::platform
