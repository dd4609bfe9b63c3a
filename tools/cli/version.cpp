#include "version.h"

#include <paragon/paragon.h>

#include "system.h"

namespace paragon::cli {

namespace {

// The library exports no version of its own: where it was loaded from names the file in use.
std::string LoadedLibrary() {
  const std::string file =
      tools::sys::LibraryFile(reinterpret_cast<const void*>(&Port_Open), "paragon.dll");
  return file.empty() ? "not known" : file;
}

}  // namespace

std::string VersionText() {
  return std::string("paragon ") + PARAGON_TOOL_VERSION + "\nlibrary " + PARAGON_VERSION +
         " (loaded from " + LoadedLibrary() + ")";
}

}  // namespace paragon::cli
