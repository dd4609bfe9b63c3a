// Reports and cash movements: the daily, periodic and cash reports, cash in and out.
#include <paragon/paragon.h>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "decimal.h"
#include "progress.h"

namespace paragon::cli {

namespace {

// The printer allows itself this long for a report.
constexpr int kReportSeconds = 100;

struct ReportOptions {
  std::string kind;
  std::string from, to;
};

// "YYYY-MM-DD" into two-digit year, month and day.
void ParseDate(const std::string& text, uint8_t& year, uint8_t& month, uint8_t& day) {
  int y, m, d;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3 || y < 2000 || y > 2099) {
    throw ToolError(Exit::kUsage, "\"" + text + "\" is no date of the form 2024-05-31 (2000-2099)");
  }
  year = uint8_t(y - 2000);
  month = uint8_t(m);
  day = uint8_t(d);
}

ResultCode PrintReport(const ReportOptions& o) {
  if (o.kind == "daily") {
    const DayRepArgs args{};
    return LBDAYREP(&args);
  }
  if (o.kind == "periodic") {
    if (o.from.empty() || o.to.empty()) {
      throw ToolError(Exit::kUsage, "report periodic: --from and --to are needed");
    }
    FskRepDateArgs args{};
    ParseDate(o.from, args.fromYear, args.fromMonth, args.fromDay);
    ParseDate(o.to, args.toYear, args.toMonth, args.toDay);
    return LBFSKREP_D(&args);
  }
  const CashRepArgs args{};
  return LBCSHREP(&args);
}

}  // namespace

void AddReport(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("report", "print the daily, periodic or cash report");
  AddConnectionOptions(*command, connection);
  auto o = std::make_shared<ReportOptions>();
  command->add_option("KIND", o->kind, "daily, periodic or cash")
      ->required()
      ->check(CLI::IsMember({"daily", "periodic", "cash"}));
  command->add_option("--from", o->from, "periodic: first day, 2024-05-01");
  command->add_option("--to", o->to, "periodic: last day, 2024-05-31");
  command->callback([&connection, o] {
    Session session(connection);
    const std::string what = o->kind + " report";
    Check(WithProgress(what, kReportSeconds, [&o] { return PrintReport(*o); }), what);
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
    const auto units = tools::ParseDecimal(*amount, 2);
    if (!units) throw ToolError(Exit::kUsage, "\"" + *amount + "\" is no amount such as 100.00");
    const std::string text = tools::FormatDecimal(*units, 2);
    CashMoveArgs args{};
    args.amount = {nullptr, text.c_str()};
    Session session(connection);
    Check(*direction == "in" ? LBINCCSH(&args) : LBDECCSH(&args), "cash " + *direction);
  });
}

}  // namespace paragon::cli
