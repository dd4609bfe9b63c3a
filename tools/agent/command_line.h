// The agent as its command line asks: one printer's agent, several (--config), or the token
// shown. A Windows service runs the same, stopped by tools::sys::RequestStop.
#pragma once

#include "errors/error.h"

namespace paragon::agent {

// The exit status. `endNow` is the program's own way to end at once (errors/README.md).
int RunCommandLine(int argc, char** argv, tools::EndProgram endNow);

}  // namespace paragon::agent
