// Reports and cash movements: the daily, periodic and cash reports, cash in and out, run by the
// receipt engine.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/progress.h"
#include "receipt/engine_error.h"
#include "receipt/job.h"

namespace paragon::cli {

namespace {

// The printer allows itself this long for a report.
constexpr int kReportSeconds = 100;

// The job as the engine takes it; what it refuses is a malformed command line here.
tools::Job JobOf(const nlohmann::json& job) {
  try {
    return tools::ParseJob(job);
  } catch (const tools::EngineError& e) {
    throw ToolError(Exit::kUsage, e.message);
  }
}

// Runs the job and drops the result the engine returns, so success shows only in the exit status
// and on the paper. WithProgress may make the call on a worker thread but rethrows here whatever
// it threw, so EndIfStopped is reached only after a run that did not throw.
void Run(Session& session, const tools::Job& job, const std::string& what) {
  WithProgress(what, kReportSeconds, [&] { (void)session.engine().Run(job); });
  session.EndIfStopped();
}

}  // namespace

void AddReport(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("report", "print the daily, periodic or cash report");
  AddConnectionOptions(*command, connection);
  auto kind = std::make_shared<std::string>();
  auto from = std::make_shared<std::string>();
  auto to = std::make_shared<std::string>();
  command->add_option("KIND", *kind, "daily, periodic or cash")
      ->required()
      ->check(CLI::IsMember({"daily", "periodic", "cash"}));
  command->add_option("--from", *from, "periodic: first day, 2024-05-01");
  command->add_option("--to", *to, "periodic: last day, 2024-05-31");
  // The texts are held by shared pointers copied into the callback, because it runs during
  // parsing, after this function has returned. The connection is captured by reference and must
  // outlive the parse.
  command->callback([&connection, kind, from, to] {
    // The kind becomes the engine's job name: "daily" gives "daily_report".
    nlohmann::json job = {{"kind", *kind + "_report"}};
    if (*kind == "periodic") {
      // Only the presence of the two days is checked here; their text goes to ParseJob unchanged.
      if (from->empty() || to->empty()) {
        throw ToolError(Exit::kUsage, "report periodic: --from and --to are needed");
      }
      job["from"] = *from;
      job["to"] = *to;
    }
    // Parsed before the session is made, so a refused job ends the command before the connection
    // is used.
    const tools::Job parsed = JobOf(job);
    Session session(connection);
    Run(session, parsed, *kind + " report");
  });
}

void AddCash(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("cash", "record cash paid in or taken out");
  AddConnectionOptions(*command, connection);
  auto direction = std::make_shared<std::string>();
  auto amount = std::make_shared<std::string>();
  command->add_option("DIRECTION", *direction, "in or out")
      ->required()
      ->check(CLI::IsMember({"in", "out"}));
  command->add_option("AMOUNT", *amount, "the amount, e.g. 100.00")->required();
  command->callback([&connection, direction, amount] {
    // "in" gives the kind "cash_in". The amount stays text as typed, so 100.00 is not rounded
    // through a floating-point number on its way to ParseJob.
    const tools::Job job = JobOf({{"kind", "cash_" + *direction}, {"amount", *amount}});
    Session session(connection);
    Run(session, job, "cash " + *direction);
  });
}

}  // namespace paragon::cli
