// `status`: whether the printer is ready and why not, then the cash-register, printer and fiscal
// status.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "receipt/status.h"

namespace paragon::cli {

void AddStatus(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand(
      "status", "whether the printer is ready, and the cash-register, printer and fiscal status");
  AddConnectionOptions(*command, connection);
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "as JSON");
  command->callback([&connection, json] {
    // Reading the state is itself the quick look whether the printer answers.
    Session session(connection, Session::Probe::kNone);
    tools::PrinterState state;
    try {
      state = tools::ReadState();
    } catch (const tools::Failure& e) {
      if (KindOf(e.result()) != Exit::kNoAnswer) throw;
      if (*json) std::printf("%s\n", tools::HealthObject(tools::Offline()).dump(2).c_str());
      throw ToolError(Exit::kNoAnswer, std::string(e.what()) + ": the printer is offline");
    }
    std::fputs((*json ? tools::StateJson(state) : tools::StateLines(state)).c_str(), stdout);
  });
}

}  // namespace paragon::cli
