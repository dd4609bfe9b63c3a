// `receipt FILE`: a receipt described in JSON (see README.md), printed.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "check.h"
#include "commands.h"
#include "outcome.h"
#include "print.h"
#include "receipt.h"
#include "status.h"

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
    // The rates as the printer has them now, before the receipt opens.
    tools::FiscalStatus status = tools::ReadFiscalStatus();
    try {
      tools::CheckAgainstPrinter(receipt, {status.rates, status.newGeneration});
    } catch (const tools::ReceiptError& e) {
      throw Failure(*file + ": " + e.what());
    }
    for (size_t i = 0; i < receipt.lines.size(); ++i) {
      if (receipt.lines[i].printed.printed != receipt.lines[i].name) {
        std::printf("line %zu prints as \"%s\"\n", i + 1, receipt.lines[i].printed.printed.c_str());
      }
    }
    for (size_t i = 0; i < receipt.payments.size(); ++i) {
      if (receipt.payments[i].printed.printed != receipt.payments[i].name) {
        std::printf("payment %zu prints as \"%s\"\n", i + 1,
                    receipt.payments[i].printed.printed.c_str());
      }
    }
    const tools::PrintOutcome outcome = tools::PrintReceipt(receipt);
    if (outcome.result != PARAGON_OK) {
      throw Failure("receipt, " + outcome.step + ": " +
                    tools::DescribeResult(outcome.result, outcome.deviceError) +
                    " (the receipt was cancelled)");
    }
  });
}

}  // namespace paragon::cli
