// What the agent counts for a monitoring system, read as GET /metrics in the Prometheus text
// format: how long jobs take at the printer and POSTs to be answered, how attempts left open were
// settled, the printer's conditions and the time it spent in each, the paper running out, and
// the broker link's connection and the results it has yet to deliver. Counters start at the
// agent's start, as Prometheus expects of counters; what the journal keeps (jobs by state) is
// read from it at each scrape. The names, units and labels are listed in tools/agent/README.md.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/journal/journal.h"

namespace paragon::agent {

// Observations by upper bound, in seconds, as a Prometheus histogram keeps them.
class Histogram {
 public:
  explicit Histogram(std::vector<double> bounds);
  void Observe(double seconds);
  // The histogram's lines for `name` with `labels` ("kind=\"receipt\"", or empty).
  std::string Text(const std::string& name, const std::string& labels) const;
  uint64_t count() const { return count_; }
  double sum() const { return sum_; }

 private:
  std::vector<double> bounds_;
  std::vector<uint64_t> counts_;  // per bound, not cumulative; the last: above every bound
  double sum_ = 0;
  uint64_t count_ = 0;
};

// The broker link's figures; nothing when the agent has no link.
struct BrokerFigures {
  bool connected = false;
  size_t queued = 0;  // results and states waiting, or with the client and not acknowledged
};

class Metrics {
 public:
  using Clock = std::chrono::steady_clock;

  Metrics();
  // A job's run at the printer ended: its kind, how long it took.
  void JobRun(const std::string& kind, Clock::duration took);
  // An attempt left open was settled: "printed", "not_printed" or "unknown".
  void Settled(const std::string& outcome);
  void Posted(Clock::duration took);  // a POST of a job answered
  // A reading of the printer: the conditions it is in now ("offline" when it did not answer).
  void Reading(bool ready, const std::vector<std::string>& conditions, Clock::time_point at);
  void Broker(BrokerFigures figures);

  // Every figure as Prometheus reads it; `jobs` from the journal, as of now.
  std::string Text(const std::vector<JobCount>& jobs, Clock::time_point now) const;
  // The same figures in short, for the status the broker link publishes: jobs by state, held
  // ones by reason, settlements by outcome, the paper-outs, the seconds in each condition met,
  // the runs' and POSTs' counts and seconds.
  nlohmann::ordered_json Json(const std::vector<JobCount>& jobs, Clock::time_point now) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Histogram> printSeconds_;  // by kind
  Histogram postSeconds_;
  std::map<std::string, uint64_t> settlements_;
  std::vector<std::string> conditions_;              // at the last reading
  std::optional<Clock::time_point> lastReading_;
  std::map<std::string, double> conditionSeconds_;  // up to the last reading
  uint64_t paperOuts_ = 0;
  bool ready_ = false;
  std::optional<BrokerFigures> broker_;
  // With mutex_ held: the seconds in each condition up to `now`, the current ones' included.
  std::map<std::string, double> ConditionSeconds(Clock::time_point now) const;
};

}  // namespace paragon::agent
