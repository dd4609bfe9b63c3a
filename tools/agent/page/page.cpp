#include "agent/page/page.h"

namespace paragon::agent {

namespace {

// tools/agent/page/index.html with its style and script inside (cmake/EmbedPage.cmake): one
// page that needs nothing else, for the till that has no internet.
#include "status_page.inc"

}  // namespace

const char* const kStatusPage = reinterpret_cast<const char*>(kPageBytes);

}  // namespace paragon::agent
