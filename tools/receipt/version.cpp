#include "receipt/version.h"

#include <paragon/paragon.h>

#include "system/library.h"

namespace paragon::tools {

namespace {

constexpr char kDll[] = "paragon.dll";  // the name the Windows programs load it by

// The library exports no version of its own: where it was loaded from names the file in use,
// and where it cannot be loaded, why.
std::string LoadedLibrary() {
  const std::string file = sys::LibraryFile(reinterpret_cast<const void*>(&Port_Open), kDll);
  if (!file.empty()) return "loaded from " + file;
  const std::string problem = sys::LibraryProblem(kDll);
  return problem.empty() ? "loaded from a file not known" : "not loaded: " + problem;
}

}  // namespace

std::string VersionText(const std::string& program) {
  return program + " " + PARAGON_TOOL_VERSION + "\nlibrary " + PARAGON_VERSION + " (" +
         LoadedLibrary() + ")";
}

std::string LibraryProblem() {
  return sys::LibraryProblem(kDll);
}

void EndClearlyWhenLibraryFails(const char* program, int status) {
  sys::EndClearlyWhenLibraryFails(program, status);
}

}  // namespace paragon::tools
