// The driver library as the program finds it: the file it was loaded from, and on Windows, where
// the programs load paragon.dll at their first call into it, why it cannot be loaded. One
// backend per system (library_posix.cpp, library_windows.cpp).
#pragma once

#include <string>

namespace paragon::tools::sys {

// The file the library was loaded from: the one holding `function` (POSIX), or the one named
// `dll` (Windows, where a delay-loaded library's functions are reached through stubs in the
// program; loaded now if it was not yet). Empty when not known.
std::string LibraryFile(const void* function, const char* dll);

// Why `dll` cannot be loaded, in words a shop can act on (missing beside the program, built for
// the other width, refused by the loader); empty when it loads, and always on POSIX, where the
// dynamic loader does not start a program without its libraries.
std::string LibraryProblem(const char* dll);

// From here on, a call into a delay-loaded library that cannot be made (the DLL missing, of the
// other width, or older than the program and without the function) ends the program with
// `status` and the reason on standard error, "program: reason", instead of an exception that
// ends it with neither. Does nothing on POSIX.
void EndClearlyWhenLibraryFails(const char* program, int status);

}  // namespace paragon::tools::sys
