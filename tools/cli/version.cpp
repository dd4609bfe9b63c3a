#include "version.h"

#include <dlfcn.h>
#include <paragon/paragon.h>

namespace paragon::cli {

namespace {

// The library exports no version of its own: where it was loaded from names the file in use.
std::string LoadedLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Port_Open), &info) == 0 || !info.dli_fname) {
    return "not known";
  }
  return info.dli_fname;
}

}  // namespace

std::string VersionText() {
  return std::string("paragon ") + PARAGON_TOOL_VERSION + "\nlibrary " + PARAGON_VERSION +
         " (loaded from " + LoadedLibrary() + ")";
}

}  // namespace paragon::cli
