// `recover`: after a failure left the printer in doubt. Reads its state, cancels a receipt left
// open, and says what it found and what it did.
#include <cstdio>

#include "commands.h"
#include "outcome.h"
#include "status.h"

namespace paragon::cli {

namespace {

bool ReceiptOpen(const tools::Health& health) {
  for (const std::string& c : health.conditions) {
    if (c == "receipt_open") return true;
  }
  return false;
}

std::string Conditions(const tools::Health& health) {
  std::string text;
  for (const std::string& c : health.conditions) text += (text.empty() ? "" : ", ") + c;
  return text.empty() ? "none" : text;
}

}  // namespace

void AddRecover(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand(
      "recover", "read the printer's state and cancel a receipt left open; say what was done");
  AddConnectionOptions(*command, connection);
  command->callback([&connection] {
    Session session(connection);
    tools::PrinterState state = tools::ReadState();
    tools::Health health = tools::Assess(state);
    std::printf("found: %s (conditions: %s)\n", health.ready ? "ready" : "not ready",
                Conditions(health).c_str());
    if (ReceiptOpen(health)) {
      const ResultCode r = LBTREXITCAN(nullptr, nullptr);
      if (r != PARAGON_OK) {
        throw ToolError(KindOf(r), "cancelling the open receipt: " +
                                       tools::DescribeResult(r, GetDeviceError()) +
                                       "; the receipt is still open");
      }
      state = tools::ReadState();
      health = tools::Assess(state);
      if (ReceiptOpen(health)) {
        throw ToolError(Exit::kRefused,
                        "the printer took the cancel, but it still reports a receipt open");
      }
      std::printf("done: cancelled the open receipt (the printer's receipt counter: %d)\n",
                  state.fiscal.lastReceipt);
    } else {
      std::printf("done: no receipt was open, nothing to cancel\n");
    }
    if (!health.ready) {
      throw ToolError(Exit::kRefused,
                      "the printer is still not ready (" + Conditions(health) + ")");
    }
    std::printf("now: ready\n");
  });
}

}  // namespace paragon::cli
