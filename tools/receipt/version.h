// `--version` of the tools: the program's version, and the library's: the one its header named
// when the program was built, and the file the program has loaded now; and whether it loads.
#pragma once

#include <string>

namespace paragon::tools {

// "<program> X.Y.Z", then "library X.Y.Z (loaded from <file>)", or on Windows "(not loaded:
// <why>)" when paragon.dll cannot be loaded.
std::string VersionText(const std::string& program);

// Why the driver library cannot be loaded; empty when it can, and always on Linux, where a
// program does not start without it. A program checks before it starts work that could not end
// cleanly without it (the agent, before it listens).
std::string LibraryProblem();

// A call into the driver library that cannot be made ends the program with `status` and the
// reason, "program: reason", on standard error, never with an unhandled exception (Windows,
// where the programs load paragon.dll at their first call into it).
void EndClearlyWhenLibraryFails(const char* program, int status);

}  // namespace paragon::tools
