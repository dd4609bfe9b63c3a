/*
 * Asks the dynamic loader which loaded object holds the function's address; the other two calls
 * have nothing to do here.
 */
#include <dlfcn.h>

#include "system/library.h"

namespace paragon::tools::sys {

std::string LibraryFile(const void* function, const char*) {
  Dl_info info{};
  if (dladdr(function, &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

std::string LibraryProblem(const char*) {
  return {};
}

void EndClearlyWhenLibraryFails(const char*, int) {}

}  // namespace paragon::tools::sys
