// `receipt FILE`: a receipt described in JSON (see README.md), printed.
#include <fstream>
#include <memory>
#include <sstream>

#include "commands.h"
#include "outcome.h"
#include "print.h"
#include "receipt.h"

namespace paragon::cli {

void AddReceipt(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("receipt", "print the receipt described in a JSON file");
  AddConnectionOptions(*command, connection);
  auto file = std::make_shared<std::string>();
  command->add_option("FILE", *file, "the receipt (- for standard input)")->required();
  command->callback([&connection, file] {
    std::stringstream json;
    if (*file == "-") {
      json << std::cin.rdbuf();
    } else {
      std::ifstream in(*file);
      if (!in) throw Failure(*file + ": cannot be read");
      json << in.rdbuf();
    }
    tools::Receipt receipt;
    try {
      receipt = tools::ParseReceipt(json.str());
    } catch (const tools::ReceiptError& e) {
      throw Failure(*file + ": " + e.what());
    }
    Session session(connection);
    const tools::PrintOutcome outcome = tools::PrintReceipt(receipt);
    if (outcome.result != PARAGON_OK) {
      throw Failure("receipt, " + outcome.step + ": " +
                    tools::DescribeResult(outcome.result, outcome.deviceError) +
                    " (the receipt was cancelled)");
    }
  });
}

}  // namespace paragon::cli
