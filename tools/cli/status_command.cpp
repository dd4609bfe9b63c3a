// `status`: the cash-register, printer and fiscal status.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "status.h"

namespace paragon::cli {

void AddStatus(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("status", "show the cash-register, printer and fiscal status");
  AddConnectionOptions(*command, connection);
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "as JSON");
  command->callback([&connection, json] {
    Session session(connection);
    const tools::PrinterState state = tools::ReadState();
    std::fputs((*json ? tools::StateJson(state) : tools::StateLines(state)).c_str(), stdout);
  });
}

}  // namespace paragon::cli
