#include "receipt/version.h"

#include <paragon/paragon.h>

#include "system/system.h"

namespace paragon::tools {

namespace {

// The library exports no version of its own: where it was loaded from names the file in use.
std::string LoadedLibrary() {
  const std::string file =
      sys::LibraryFile(reinterpret_cast<const void*>(&Port_Open), "paragon.dll");
  return file.empty() ? "not known" : file;
}

}  // namespace

std::string VersionText(const std::string& program) {
  return program + " " + PARAGON_TOOL_VERSION + "\nlibrary " + PARAGON_VERSION +
         " (loaded from " + LoadedLibrary() + ")";
}

}  // namespace paragon::tools
