// The kinds of job the engine runs, in one table: the name every front end uses, what the job
// takes besides its kind, whether it prints a document, and what its result holds. A job as the
// front ends hand it over is JSON ({"kind": "cash_in", "amount": "100.00"}); parsed and checked
// here, once.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receipt/receipt.h"

namespace paragon::tools {

enum class JobKind {
  kReceipt,
  kCashIn,
  kCashOut,
  kDailyReport,
  kPeriodicReport,
  kCashReport,
  kPrinterCheck,
  kSetClock,
  kSetVatRates,
  kSetHeader,
};

struct KindInfo {
  JobKind kind;
  const char* name;     // "cash_in"
  const char* takes;    // the job's fields besides "kind"
  const char* returns;  // the result's fields
  bool document;        // prints on the paper roll
  bool setting;         // changes the printer's settings (not a job of the till's day)
  // The agent's endpoint for it ("/receipts"); the agent, its broker link and `paragon fleet`
  // take exactly the kinds that have one. nullptr: a job no agent takes.
  const char* endpoint;
};

const std::vector<KindInfo>& JobKinds();
const KindInfo& Info(JobKind kind);
std::optional<JobKind> KindNamed(std::string_view name);
// The names of the kinds an agent takes, in the table's order, and the same as words for a
// person ("receipt, cash_in, cash_out or daily_report").
std::vector<std::string> AgentKindNames();
std::string AgentKindList();

// A request to an agent (over HTTP, or a job message through a broker): one rule for the agent,
// and for `paragon fleet send`, which checks before it publishes. Empty, or why the request's
// "client_id" (by which the same request again is the same job) is not usable.
std::string ClientIdProblem(const nlohmann::json& request);
constexpr size_t kLongestClientId = 200;  // bytes
// The job a request of that kind names: the kind and the fields a kind takes from a request
// ("receipt", "amount"); the rest of the request (its client id) is the agent's.
nlohmann::json AgentJob(const std::string& kind, const nlohmann::json& request);

struct Day {
  int year = 0, month = 0, day = 0;
};

struct Job {
  JobKind kind = JobKind::kPrinterCheck;
  Receipt receipt;                                // receipt
  int64_t amount = 0;                             // cash in and out, hundredths
  Day from, to;                                   // periodic report
  std::string time;                               // set_clock: "2024-05-31T14:05:00"
  std::vector<std::optional<std::string>> rates;  // set_vat_rates, from A; nothing: off
  std::string header;                             // set_header, in the printer's bytes
};

// Parsed and checked against every rule that does not depend on the printer. Throws
// EngineError kInvalid naming the field ("receipt.lines[2].price" is given as "lines[2].price",
// the receipt's own fields named as in the receipt format).
Job ParseJob(const nlohmann::json& job);
Job ParseJob(std::string_view json);

// What the job will print and move, for a check: totals, and the texts as the paper shows them.
nlohmann::ordered_json Describe(const Job& job);

}  // namespace paragon::tools
