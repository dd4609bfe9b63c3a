#include "library.h"

#include "protocol/dialog.h"

namespace paragon {
namespace {
Library g_library;
}

Library::Library() : timeoutDialog(DefaultTimeoutDialog) {}

Library::~Library() {
  (void)port.Close();  // also writes the pending log line and closes the log file
  port.Log().CloseLiveLog();
}

Library& Lib() {
  return g_library;
}

}  // namespace paragon
