// paragon: the printer from the command line, over the library's public interface.
//
//   paragon status --port /tmp/printer
//   paragon receipt examples/receipt.json --port /tmp/printer
//
// The exit status tells the kind of failure (exit_status.h; README.md has the table), with the
// reason on standard error.
#include <cstdio>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "receipt/fast_replies.h"
#include "receipt/version.h"
#include "system/system.h"

int main(int argc, char** argv) {
  using namespace paragon::cli;
  paragon::tools::StartWithFastReplies(argv);
  paragon::tools::EndClearlyWhenLibraryFails("paragon", int(Exit::kOther));
  paragon::tools::sys::Utf8CommandLine args(argc, argv);
  CLI::App app{"paragon: drive a fiscal receipt printer on a serial line", "paragon"};
  app.require_subcommand(1);
  app.set_version_flag("--version", paragon::tools::VersionText("paragon"));
  app.footer(
      "Exit status: 0 done, 1 another failure, 2 a malformed command line, 3 the port cannot be "
      "opened, 4 the printer does not answer, 5 the printer refused or is not ready, 6 the "
      "outcome is unknown (check the paper).");
  Connection connection;
  AddStatus(app, connection);
  AddClock(app, connection);
  AddVat(app, connection);
  AddHeader(app, connection);
  AddDisplay(app, connection);
  AddReport(app, connection);
  AddCash(app, connection);
  AddReceipt(app, connection);
  AddRecover(app, connection);
  AddSend(app, connection);
  AddPorts(app);
  AddFleet(app);
  try {
    app.parse(args.argc(), args.argv());
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with status 0.
    const int status = app.exit(e);
    return status == 0 ? 0 : int(Exit::kUsage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paragon: %s\n", e.what());
    return ExitStatusOf(e);
  }
  return 0;
}
