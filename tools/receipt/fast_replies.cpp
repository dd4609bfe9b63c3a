/*
 * Sets the library's reply switch; call it first in main, since a restart repeats earlier work.
 */
#include "receipt/fast_replies.h"

#include "system/system.h"

namespace paragon::tools {

void StartWithFastReplies(char** argv) {
  sys::SetBeforeLibraryLoads("PARAGON_FAST_REPLIES", "1", argv);
}

}  // namespace paragon::tools
