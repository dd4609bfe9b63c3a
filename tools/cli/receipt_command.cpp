// `receipt FILE`: a receipt described in JSON (see README.md), checked against the printer's
// limits, printed, and the printer's word on it: its number, total and change; or what went
// wrong and in what state the printer is.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "check.h"
#include "commands.h"
#include "decimal.h"
#include "outcome.h"
#include "print.h"
#include "receipt.h"
#include "result.h"
#include "status.h"
#include "system.h"

namespace paragon::cli {

namespace {

bool Has(const tools::Health& health, const std::string& condition) {
  for (const std::string& c : health.conditions) {
    if (c == condition) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

std::string RecoverHint(const std::string& port) {
  return "`paragon recover --port " + port + "` cancels it";
}

int64_t DaySales(const tools::FiscalStatus& status) {
  int64_t sum = 0;
  for (const std::string& t : status.totals) sum += tools::ParseDecimal(t, 2).value_or(0);
  return sum;
}

// After a failed receipt: what the printer's state shows, in words, and the kind of the end.
[[noreturn]] void Explain(const tools::PrintOutcome& outcome, const tools::FiscalStatus& before,
                          const tools::Receipt& receipt, const std::string& port) {
  const std::string failure = "receipt, " + outcome.step + ": " +
                              tools::DescribeResult(outcome.result, outcome.deviceError);
  Exit kind = KindOf(outcome.result);
  // The end was sent but its answer never came: the printer may have booked the receipt.
  const bool endUnanswered = outcome.step == "ending the receipt" && kind != Exit::kRefused;
  if (endUnanswered) kind = Exit::kUnknown;
  tools::PrinterState after;
  try {
    after = tools::ReadState();
  } catch (const tools::Failure& e) {
    throw ToolError(kind, failure + "; the printer does not answer now (" + e.what() +
                              "), so a receipt may still be open: once it answers, " +
                              RecoverHint(port));
  }
  if (Has(tools::Assess(after), "receipt_open")) {
    const std::string cancel =
        outcome.cancelTried
            ? "the cancel failed: " +
                  tools::DescribeResult(outcome.cancelResult, outcome.cancelDeviceError)
            : "it was not cancelled";
    throw ToolError(kind, failure + "; a receipt is still open at the printer (" + cancel +
                              "): " + RecoverHint(port));
  }
  if (endUnanswered) {
    throw ToolError(kind, failure + "; whether the receipt printed is unknown: the printer's " +
                              "receipt counter went from " + std::to_string(before.lastReceipt) +
                              " to " + std::to_string(after.fiscal.lastReceipt) +
                              " and the day's sales grew by " +
                              tools::FormatDecimal(DaySales(after.fiscal) - DaySales(before), 2) +
                              " (this receipt: " + tools::FormatDecimal(tools::Sales(receipt), 2) +
                              "); check the paper before printing it again");
  }
  if (!outcome.cancelTried) throw ToolError(kind, failure + "; nothing was printed");
  if (outcome.cancelResult == PARAGON_OK) {
    throw ToolError(kind, failure + "; the receipt was cancelled");
  }
  throw ToolError(kind, failure + "; the cancel failed (" +
                            tools::DescribeResult(outcome.cancelResult, outcome.cancelDeviceError) +
                            "), but no receipt is open");
}

// Texts the printer's characters cannot hold as they are print in a plain form: say which.
void SayHowTextsPrint(const tools::Receipt& receipt) {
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
  const auto say = [](const std::string& what, const tools::ReceiptText& text) {
    if (text.printed.printed != text.given) {
      std::printf("%s prints as \"%s\"\n", what.c_str(), text.printed.printed.c_str());
    }
  };
  for (size_t i = 0; i < receipt.deposits.size(); ++i) {
    say("deposit " + std::to_string(i + 1) + "'s number", receipt.deposits[i].number);
    say("deposit " + std::to_string(i + 1) + "'s quantity", receipt.deposits[i].quantity);
  }
  if (receipt.cashier) {
    say("the cashier's number", receipt.cashier->first);
    say("the cashier's name", receipt.cashier->second);
  }
  say("the code", receipt.code);
  for (size_t i = 0; i < receipt.footer.size(); ++i) {
    say("footer line " + std::to_string(i + 1), receipt.footer[i]);
  }
}

}  // namespace

void AddReceipt(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("receipt", "print the receipt described in a JSON file");
  AddConnectionOptions(*command, connection);
  auto file = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("FILE", *file, "the receipt (- for standard input)")->required();
  command->add_flag("--json", *json, "the printer's number, time and totals of it as JSON");
  command->callback([&connection, file, json] {
    std::stringstream text;
    if (*file == "-") {
      text << std::cin.rdbuf();
    } else {
      std::ifstream in(tools::sys::Utf8Path(*file));
      if (!in) throw Failure(*file + ": cannot be read");
      text << in.rdbuf();
    }
    tools::Receipt receipt;
    try {
      receipt = tools::ParseReceipt(text.str());
    } catch (const tools::ReceiptError& e) {
      throw Failure(*file + ": " + e.what());
    }
    Session session(connection);
    const tools::PrinterState state = tools::ReadState();
    const tools::Health health = tools::Assess(state);
    if (!health.ready) {
      throw ToolError(Exit::kRefused,
                      "receipt: the printer is not ready (" + Joined(health.conditions) +
                          "); nothing was sent" +
                          (Has(health, "receipt_open") ? "; a receipt is open at the printer: " +
                                                             RecoverHint(connection.port)
                                                       : ""));
    }
    // The rates as the printer has them now, before the receipt opens.
    const tools::PrinterFacts printer{state.fiscal.rates, state.fiscal.newGeneration};
    try {
      tools::CheckAgainstPrinter(receipt, printer);
    } catch (const tools::ReceiptError& e) {
      throw Failure(*file + ": " + e.what());
    }
    if (!*json) SayHowTextsPrint(receipt);
    const tools::PrintOutcome outcome = tools::PrintReceipt(receipt, printer);
    if (outcome.result != PARAGON_OK) Explain(outcome, state.fiscal, receipt, connection.port);
    nlohmann::ordered_json result;
    try {
      result = tools::ReadReceiptResult(state.fiscal, receipt);
    } catch (const tools::Failure& e) {
      throw ToolError(Exit::kOther, std::string("the receipt was printed, but the printer's ") +
                                        "number of it cannot be read: " + e.what());
    }
    if (*json) {
      std::printf("%s\n", result.dump().c_str());
    } else {
      std::printf("%s\n", tools::ReceiptResultLine(result).c_str());
    }
  });
}

}  // namespace paragon::cli
