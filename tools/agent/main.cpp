// paragond: the local print agent. One printer on the command line:
//
//   paragond --port /dev/ttyUSB0
//   paragond --token        the token every request must carry
//
// or several, one agent process each, from a configuration file (--config).
#include "agent/command_line.h"
#include "receipt/fast_replies.h"
#include "system/system.h"

int main(int argc, char** argv) {
  paragon::tools::StartWithFastReplies(argv);
  paragon::tools::sys::Utf8CommandLine args(argc, argv);
  return paragon::agent::RunCommandLine(args.argc(), args.argv());
}
