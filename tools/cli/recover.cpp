// `recover`: after a failure left the printer in doubt. Reads its state, cancels a receipt left
// open (by the receipt engine), and says what it found and what it did.
#include <cstdio>

#include "cli/commands.h"
#include "receipt/status.h"

namespace paragon::cli {

namespace {

std::string Conditions(const nlohmann::ordered_json& status) {
  std::string text;
  for (const auto& c : status["conditions"]) {
    text += (text.empty() ? "" : ", ") + c.get<std::string>();
  }
  return text.empty() ? "none" : text;
}

}  // namespace

void AddRecover(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand(
      "recover", "read the printer's state and cancel a receipt left open; say what was done");
  AddConnectionOptions(*command, connection);
  command->callback([&connection] {
    Session session(connection);
    const nlohmann::ordered_json found = session.engine().Status();
    std::printf("found: %s (conditions: %s)\n", found["ready"] ? "ready" : "not ready",
                Conditions(found).c_str());
    const nlohmann::ordered_json done = session.engine().Recover();
    const nlohmann::ordered_json& now = done["status"];
    if (done["cancelled"]) {
      std::printf("done: cancelled the open receipt (the printer's receipt counter: %d)\n",
                  now["fiscal"]["last_receipt"].get<int>());
    } else {
      std::printf("done: no receipt was open, nothing to cancel\n");
    }
    if (!now["ready"]) {
      throw ToolError(Exit::kRefused, "the printer is still not ready (" + Conditions(now) + ")");
    }
    std::printf("now: ready\n");
  });
}

}  // namespace paragon::cli
