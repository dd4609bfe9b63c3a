// paragon: the printer from the command line, over the library's public interface.
//
//   paragon status --port /tmp/printer
//   paragon receipt examples/receipt.json --port /tmp/printer
//
// Exit status 0 on success; 1 when the printer or the library refused, with the reason on
// standard error; CLI11's own status for a malformed command line.
#include <cstdio>

#include "commands.h"

int main(int argc, char** argv) {
  using namespace paragon::cli;
  CLI::App app{"paragon: drive a fiscal receipt printer on a serial line", "paragon"};
  app.require_subcommand(1);
  Connection connection;
  AddStatus(app, connection);
  AddClock(app, connection);
  AddVat(app, connection);
  AddHeader(app, connection);
  AddDisplay(app, connection);
  AddReport(app, connection);
  AddCash(app, connection);
  AddReceipt(app, connection);
  AddSend(app, connection);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paragon: %s\n", e.what());
    return 1;
  }
  return 0;
}
