// `receipt FILE`: a receipt described in JSON (see docs/receipt-format.md), checked, printed and
// settled by the receipt engine, and the printer's word on it: its number, total and change; or
// what went wrong, what became of the receipt and what to do.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "receipt/engine_error.h"
#include "receipt/job.h"
#include "receipt/receipt_json.h"
#include "receipt/result.h"
#include "system/system.h"

namespace paragon::cli {

namespace {

std::string ReadAll(const std::string& file) {
  std::stringstream text;
  if (file == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream in(tools::sys::Utf8Path(file));
    if (!in) throw Failure(file + ": cannot be read");
    text << in.rdbuf();
  }
  return text.str();
}

// Texts the printer's characters cannot hold as they are print in a plain form: say which.
void SayHowTextsPrint(const tools::Receipt& receipt, const nlohmann::ordered_json& printed) {
  const auto say = [](const std::string& what, const std::string& given,
                      const nlohmann::ordered_json& shown) {
    if (shown.is_string() && shown.get<std::string>() != given) {
      std::printf("%s prints as \"%s\"\n", what.c_str(), shown.get<std::string>().c_str());
    }
  };
  for (size_t i = 0; i < receipt.lines.size(); ++i) {
    say("line " + std::to_string(i + 1), receipt.lines[i].name, printed["lines"][i]);
  }
  for (size_t i = 0; i < receipt.payments.size(); ++i) {
    say("payment " + std::to_string(i + 1), receipt.payments[i].name, printed["payments"][i]);
  }
  for (size_t i = 0; i < receipt.deposits.size(); ++i) {
    const std::string which = "deposit " + std::to_string(i + 1);
    say(which + "'s number", receipt.deposits[i].number.given, printed["deposits"][i]["number"]);
    say(which + "'s quantity", receipt.deposits[i].quantity.given,
        printed["deposits"][i]["quantity"]);
  }
  if (receipt.cashier) {
    say("the cashier's number", receipt.cashier->first.given, printed["cashier"]["number"]);
    say("the cashier's name", receipt.cashier->second.given, printed["cashier"]["name"]);
  }
  if (printed.contains("code")) say("the code", receipt.code.given, printed["code"]);
  for (size_t i = 0; i < receipt.footer.size(); ++i) {
    say("footer line " + std::to_string(i + 1), receipt.footer[i].given, printed["footer"][i]);
  }
}

// The receipt in `file`, parsed and checked; a refusal names the file.
tools::Job ReceiptJob(const std::string& file) {
  tools::Job job;
  job.kind = tools::JobKind::kReceipt;
  try {
    job.receipt = tools::ParseReceipt(ReadAll(file));
  } catch (tools::EngineError& e) {
    e.message = file + ": " + e.message;
    throw;
  }
  return job;
}

// The engine's result; a failure that leaves the receipt open says how to cancel it.
nlohmann::ordered_json PrintReceipt(Session& session, const tools::Job& job,
                                    const Connection& connection) {
  try {
    return session.engine().Run(job);
  } catch (tools::EngineError& e) {
    if (e.receiptOpen) {
      e.message += "; `paragon recover --port " + connection.port + "` cancels it";
    }
    throw;
  }
}

void ShowResult(const nlohmann::ordered_json& result, bool json) {
  if (json) {
    std::printf("%s\n", result.dump().c_str());
    return;
  }
  std::printf("%s\n", tools::ReceiptResultLine(result).c_str());
  if (result.contains("settled")) {
    std::printf("%s\n", result["settled"].get<std::string>().c_str());
  }
}

void RunReceipt(const Connection& connection, const std::string& file, bool json) {
  const tools::Job job = ReceiptJob(file);
  Session session(connection);
  if (!json) SayHowTextsPrint(job.receipt, tools::PrintedTexts(job.receipt));
  ShowResult(PrintReceipt(session, job, connection), json);
  session.EndIfStopped();
}

}  // namespace

void AddReceipt(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("receipt", "print the receipt described in a JSON file");
  AddConnectionOptions(*command, connection);
  auto file = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("FILE", *file, "the receipt (- for standard input)")->required();
  command->add_flag("--json", *json, "the printer's number, time and totals of it as JSON");
  command->callback([&connection, file, json] { RunReceipt(connection, *file, *json); });
}

}  // namespace paragon::cli
