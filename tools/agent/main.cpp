// paragond: the local print agent. One printer on the command line:
//
//   paragond --port /dev/ttyUSB0
//   paragond --token        the token every request must carry
//
// or several, one agent process each, from a configuration file (--config).
#include <cstdlib>

#include "agent/command_line.h"
#include "receipt/fast_replies.h"
#include "receipt/version.h"
#include "system/system.h"

int main(int argc, char** argv) {
  paragon::tools::StartWithFastReplies(argv);
  paragon::tools::EndClearlyWhenLibraryFails("paragond", 1);
  paragon::tools::sys::Utf8CommandLine args(argc, argv);
  // The one place the agent ends at once: a thread that finds a promise broken asks for it here,
  // and nothing is unwound, so nothing queued can still leave.
  const auto endNow = [](int status) { std::_Exit(status); };
  return paragon::agent::RunCommandLine(args.argc(), args.argv(), endNow);
}
