#include "exports/library.h"

namespace paragon {
namespace {
Library g_library;
}

Library::~Library() {
  (void)link.port.Close();  // also writes the pending log line and closes the log file
  link.port.Log().CloseLiveLog();
}

Library& Lib() {
  return g_library;
}

}  // namespace paragon
