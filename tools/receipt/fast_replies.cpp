#include "fast_replies.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace paragon::tools {

void StartWithFastReplies(char** argv) {
  constexpr const char* kSwitch = "PARAGON_FAST_REPLIES";
  if (std::getenv(kSwitch) != nullptr) return;
  if (setenv(kSwitch, "1", 0) != 0) return;
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "%s: cannot start again with fast replies (%s); going on without\n",
               argv[0], std::strerror(errno));
}

}  // namespace paragon::tools
