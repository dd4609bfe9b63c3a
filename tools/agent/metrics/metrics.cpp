/*
 * Counts what happens in the agent and writes it out in two forms, Prometheus text and a short
 * JSON object. Other code reports events through JobRun, Settled, Posted, Reading and Broker,
 * which update the shared figures under one mutex. Text and Json read those figures under the same
 * mutex and combine them with job counts the caller passes in. Time spent in a condition is added
 * up between readings, so readings must arrive in time order; ConditionSeconds adds the stretch
 * still running when the figures are read.
 */
#include "agent/metrics/metrics.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "receipt/status.h"

namespace paragon::agent {

namespace {

// A job at the printer takes from a fraction of a second (a report) to minutes (paper out,
// a printer that answers slowly); a POST is answered in milliseconds.
const std::vector<double> kPrintBounds = {0.25, 0.5, 1, 2, 5, 10, 30, 60, 120, 300};
// Both lists of bounds must stay in ascending order: Observe stops at the first bound that is not
// below the value, and Text adds the counts up in the same order.
const std::vector<double> kPostBounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                         0.5, 1, 2.5};
// Text and Json go through this list, so an outcome that has not happened yet shows as 0. One that
// is not listed here is counted by Settled but shown by neither.
const char* const kSettlementOutcomes[] = {"printed", "not_printed", "unknown"};
// Json starts each of these at 0, in this order, so a reader finds the key even when the journal
// has no such job.
const JobState kStates[] = {JobState::kQueued, JobState::kPrinting, JobState::kPrinted,
                            JobState::kHeld, JobState::kDiscarded};
// A held job whose reason is not in this list is left out of the figures by reason.
const HeldReason kHeldReasons[] = {HeldReason::kNotPrinted, HeldReason::kCannotPrint,
                                   HeldReason::kUnknown};

// The held jobs by reason, every reason named (the journal's names), none held: 0.
std::vector<std::pair<const char*, int64_t>> HeldByReason(const std::vector<JobCount>& jobs) {
  // One entry per reason, summed over the kinds: 2 held receipts and 1 held cash_in with the same
  // reason give 3. The pairs hold bare pointers to the names, which must outlive the vector.
  std::vector<std::pair<const char*, int64_t>> held;
  for (HeldReason reason : kHeldReasons) {
    int64_t count = 0;
    for (const JobCount& j : jobs) {
      if (j.state == StateName(JobState::kHeld) && j.heldReason == HeldReasonName(reason)) {
        count += j.count;
      }
    }
    held.emplace_back(HeldReasonName(reason), count);
  }
  return held;
}

// Six significant digits, without trailing zeros: 0.0025 stays 0.0025, 120 stays 120, and 1234567
// becomes 1.23457e+06.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Goes once before a metric's samples; the text format wants the samples of one metric together
// under it.
std::string Header(const char* name, const char* type, const char* help) {
  return std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// With the labels kind="receipt" and the value 3 this gives paragond_jobs{kind="receipt"} 3; empty
// labels leave the braces out.
std::string Line(const std::string& name, const std::string& labels, const std::string& value) {
  return name + (labels.empty() ? "" : "{" + labels + "}") + " " + value + "\n";
}

std::string Label(const char* name, const std::string& value) {
  // Label values here are the project's own names; escaped all the same, as the format says.
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c == '\n' ? 'n' : c;
  }
  return std::string(name) + "=\"" + escaped + "\"";
}

}  // namespace

// bounds_ is declared before counts_ and so is filled first; counts_ can take its size from it
// although the parameter has been moved from. The extra slot is for values above the last bound.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)), counts_(bounds_.size() + 1, 0) {}

// A value equal to a bound belongs to that bound, as "le" (less or equal) demands. With
// kPrintBounds, 0.5 goes to slot 1, 0.6 to slot 2 (up to 1 second) and 400 to slot 10, past the
// ten bounds.
void Histogram::Observe(double seconds) {
  size_t i = 0;
  while (i < bounds_.size() && seconds > bounds_[i]) ++i;
  ++counts_[i];
  sum_ += seconds;
  ++count_;
}

std::string Histogram::Text(const std::string& name, const std::string& labels) const {
  const std::string more = labels.empty() ? "" : labels + ",";
  std::string text;
  // Slots are kept separately but Prometheus reads running totals: slots 2, 0, 1 are written as 2,
  // 2, 3.
  uint64_t cumulative = 0;
  for (size_t i = 0; i < bounds_.size(); ++i) {
    cumulative += counts_[i];
    text += Line(name + "_bucket", more + Label("le", Number(bounds_[i])),
                 std::to_string(cumulative));
  }
  // The loop leaves out the last slot; count_ includes it, so +Inf equals the _count line below.
  text += Line(name + "_bucket", more + "le=\"+Inf\"", std::to_string(count_));
  text += Line(name + "_sum", labels, Number(sum_));
  text += Line(name + "_count", labels, std::to_string(count_));
  return text;
}

// The POST histogram exists from the start and shows zeros; a kind's print histogram appears only
// after its first run.
Metrics::Metrics() : postSeconds_(kPostBounds) {}

void Metrics::JobRun(const std::string& kind, Clock::duration took) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Makes a histogram only for a kind not met before; either way, first points at the kind's
  // entry.
  printSeconds_.try_emplace(kind, kPrintBounds)
      .first->second.Observe(std::chrono::duration<double>(took).count());
}

void Metrics::Settled(const std::string& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++settlements_[outcome];
}

void Metrics::Posted(Clock::duration took) {
  std::lock_guard<std::mutex> lock(mutex_);
  postSeconds_.Observe(std::chrono::duration<double>(took).count());
}

// Closes the stretch since the last reading and opens a new one. With paper_out first seen at 10
// s, seen again at 12 s and gone at 15 s, the readings add 2 and then 3 seconds, and the paper
// running out counts once.
void Metrics::Reading(bool ready, const std::vector<std::string>& conditions,
                      Clock::time_point at) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The time since the last reading is the conditions' found then: the printer was in them.
  if (lastReading_) {
    for (const std::string& c : conditions_) {
      conditionSeconds_[c] += std::chrono::duration<double>(at - *lastReading_).count();
    }
  }
  const auto had = [&](const char* c) {
    return std::find(conditions_.begin(), conditions_.end(), c) != conditions_.end();
  };
  const bool paperOut =
      std::find(conditions.begin(), conditions.end(), "paper_out") != conditions.end();
  // Counts the change into paper_out, not each reading of it, so it must run before conditions_ is
  // replaced. Paper already out at the first reading counts too, as conditions_ is then empty.
  if (paperOut && !had("paper_out")) ++paperOuts_;
  conditions_ = conditions;
  lastReading_ = at;
  ready_ = ready;
}

// Until this is first called broker_ stays empty, and Text leaves the two broker metrics out
// altogether.
void Metrics::Broker(BrokerFigures figures) {
  std::lock_guard<std::mutex> lock(mutex_);
  broker_ = figures;
}

std::string Metrics::Text(const std::vector<JobCount>& jobs, Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = Header("paragond_jobs", "gauge",
                            "Jobs in the journal by kind and state (printed and discarded ones "
                            "leave it after --keep-days).");
  for (const JobCount& j : jobs) {
    text += Line("paragond_jobs", Label("kind", j.kind) + "," + Label("state", j.state),
                 std::to_string(j.count));
  }
  text += Header("paragond_jobs_held", "gauge", "Held jobs in the journal by reason.");
  for (const auto& [reason, count] : HeldByReason(jobs)) {
    text += Line("paragond_jobs_held", Label("reason", reason), std::to_string(count));
  }

  text += Header("paragond_print_seconds", "histogram",
                 "Seconds a job's run at the printer took, by kind, since the agent started.");
  for (const auto& [kind, histogram] : printSeconds_) {
    text += histogram.Text("paragond_print_seconds", Label("kind", kind));
  }
  text += Header("paragond_post_seconds", "histogram",
                 "Seconds to answer a POST of a job, since the agent started.");
  text += postSeconds_.Text("paragond_post_seconds", "");
  text += Header("paragond_settlements_total", "counter",
                 "Attempts left open (a lost answer, an agent stopped mid-job) settled, by "
                 "outcome, since the agent started.");
  for (const char* outcome : kSettlementOutcomes) {
    const auto it = settlements_.find(outcome);
    text += Line("paragond_settlements_total", Label("outcome", outcome),
                 std::to_string(it == settlements_.end() ? 0 : it->second));
  }

  text += Header("paragond_printer_ready", "gauge",
                 "1 when the printer answered its last reading and nothing keeps it from "
                 "printing.");
  text += Line("paragond_printer_ready", "", ready_ ? "1" : "0");
  text += Header("paragond_printer_condition", "gauge",
                 "1 for each condition the printer was in at its last reading.");
  // Built aside in the same loop as the condition gauge and appended after it, so that the two
  // metrics' lines do not mix.
  std::string seconds = Header("paragond_printer_condition_seconds_total", "counter",
                               "Seconds the printer spent in each condition since the agent "
                               "started.");
  const std::set<std::string> current(conditions_.begin(), conditions_.end());
  const std::map<std::string, double> spent = ConditionSeconds(now);
  // The known conditions decide what is shown here, with 0 for those not met; Json lists just the
  // ones met.
  for (const tools::ConditionInfo& info : tools::KnownConditions()) {
    const auto it = spent.find(info.name);
    text += Line("paragond_printer_condition", Label("condition", info.name),
                 current.count(info.name) ? "1" : "0");
    seconds += Line("paragond_printer_condition_seconds_total", Label("condition", info.name),
                    Number(it == spent.end() ? 0 : it->second));
  }
  text += seconds;
  text += Header("paragond_paper_out_total", "counter",
                 "Times the paper ran out since the agent started.");
  text += Line("paragond_paper_out_total", "", std::to_string(paperOuts_));

  if (broker_) {
    text += Header("paragond_broker_connected", "gauge",
                   "1 while the link to the broker is connected.");
    text += Line("paragond_broker_connected", "", broker_->connected ? "1" : "0");
    text += Header("paragond_broker_queued_results", "gauge",
                   "Job states and results the link has yet to get acknowledged by the broker.");
    text += Line("paragond_broker_queued_results", "", std::to_string(broker_->queued));
  }
  return text;
}

// Works on a copy: with 5 seconds stored and the last reading 3 seconds ago it gives 8, while the
// stored 5 stays, since the next Reading adds the whole stretch itself. It takes no lock because
// its callers hold mutex_, which a thread cannot lock twice.
std::map<std::string, double> Metrics::ConditionSeconds(Clock::time_point now) const {
  std::map<std::string, double> spent = conditionSeconds_;
  if (lastReading_) {
    for (const std::string& c : conditions_) {
      spent[c] += std::chrono::duration<double>(now - *lastReading_).count();
    }
  }
  return spent;
}

nlohmann::ordered_json Metrics::Json(const std::vector<JobCount>& jobs,
                                     Clock::time_point now) const {
  nlohmann::ordered_json byState = nlohmann::ordered_json::object(),
                         held = nlohmann::ordered_json::object();
  for (JobState state : kStates) byState[StateName(state)] = 0;
  // Adds up the kinds within a state; the default of 0 also covers a state that kStates does not
  // list.
  for (const JobCount& j : jobs) byState[j.state] = byState.value(j.state, int64_t(0)) + j.count;
  for (const auto& [reason, count] : HeldByReason(jobs)) held[reason] = count;
  std::lock_guard<std::mutex> lock(mutex_);
  nlohmann::ordered_json settlements = nlohmann::ordered_json::object();
  for (const char* outcome : kSettlementOutcomes) {
    const auto it = settlements_.find(outcome);
    settlements[outcome] = it == settlements_.end() ? 0 : it->second;
  }
  uint64_t runs = 0;
  double runSeconds = 0;
  for (const auto& [kind, histogram] : printSeconds_) {
    runs += histogram.count();
    runSeconds += histogram.sum();
  }
  nlohmann::ordered_json conditionSeconds = nlohmann::ordered_json::object();
  for (const auto& [condition, seconds] : ConditionSeconds(now)) {
    // To the millisecond: 1.23456 becomes 1.235.
    conditionSeconds[condition] = std::round(seconds * 1000) / 1000;
  }
  return {{"jobs", byState},
          {"held", held},
          {"settlements", settlements},
          {"paper_outs", paperOuts_},
          {"condition_seconds", conditionSeconds},
          {"runs", {{"count", runs}, {"seconds", runSeconds}}},
          {"posts", {{"count", postSeconds_.count()}, {"seconds", postSeconds_.sum()}}}};
}

}  // namespace paragon::agent
