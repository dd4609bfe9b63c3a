// The agent as its command line asks: one printer's agent, several (--config), or the token
// shown. A Windows service runs the same, stopped by tools::sys::RequestStop.
#pragma once

namespace paragon::agent {

// The exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace paragon::agent
