#include "exports/library.h"

#include "platform/platform.h"

namespace paragon {
namespace {
Library g_library;
}

// The caller chooses the reception mode before loading the library; it holds for the process.
Library::Library() {
  link.response.SetFastReplies(platform::EnvironmentSwitchOn("PARAGON_FAST_REPLIES"));
}

Library::~Library() {
  (void)link.port.Close();  // also writes the pending log line and closes the log file
  link.port.Log().CloseLiveLog();
}

Library& Lib() {
  return g_library;
}

}  // namespace paragon
