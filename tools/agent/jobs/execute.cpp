#include "agent/jobs/execute.h"

#include <nlohmann/json.hpp>

#include "agent/journal/job_json.h"
#include "receipt/engine_error.h"
#include "receipt/job.h"

namespace paragon::agent {

namespace {

using tools::EngineError;
using tools::ErrorKind;
using tools::Outcome;

JobEnd Held(HeldReason reason, const std::string& message, bool keepAttempt = false) {
  return {JobState::kHeld, message, false, keepAttempt, reason};
}

JobEnd Queued(const std::string& message, bool printerAway, bool keepAttempt) {
  return {JobState::kQueued, message, printerAway, keepAttempt, HeldReason::kNone};
}

const char* const kOperatorDecides =
    "; check the paper roll for it, then mark it printed, print it again or discard it";

// A printed job, with what the printer told of it in the journal.
JobEnd Printed(const Job& job, Journal& journal, const nlohmann::ordered_json& result,
               const std::string& message = "") {
  journal.SetResult(job.id, result.dump());
  return {JobState::kPrinted, message, false, false};
}

// A receipt whose earlier attempt has no settled outcome: the engine tells from the snapshot in
// the journal. Nothing: it did not print, and runs again.
std::optional<JobEnd> SettleEarlierAttempt(const Job& job, const tools::Job& parsed,
                                           Journal& journal, tools::Engine& engine) {
  // Never settled from a snapshot another job's attempt has outdated: its numbers would take
  // that job's receipt for this one's.
  if (job.snapshotOutdated) {
    JobEnd end = Held(HeldReason::kUnknown,
                      "whether the receipt printed is unknown: other jobs reached the printer "
                      "since" + std::string(kOperatorDecides),
                      true);
    end.settlement = "unknown";
    return end;
  }
  nlohmann::ordered_json settled;
  try {
    settled = engine.Settle(parsed, {*job.counterBefore, job.totalsBefore});
  } catch (const EngineError& e) {
    JobEnd end = Queued(e.message, true, true);  // the printer cannot be asked yet
    end.error = JsonText(e.ToJson());
    return end;
  }
  const std::string outcome = settled["outcome"];
  const std::string why = settled["why"];
  JobEnd end;
  if (outcome == "printed") {
    end = Printed(job, journal, settled["result"], "settled: " + why);
  } else if (outcome == "unknown") {
    end = Held(HeldReason::kUnknown,
               "whether the receipt printed is unknown (" + why + ")" + kOperatorDecides, true);
  } else if (job.attempts >= kMaxAttempts) {
    end = Held(HeldReason::kNotPrinted, "not printed: " + why);
  } else {
    return std::nullopt;
  }
  end.settlement = outcome == "printed" || outcome == "unknown" ? outcome : "not_printed";
  return end;
}

// What became of a job the engine did not carry out, as the job's state.
JobEnd EndOf(const EngineError& e, const Job& job, bool sent) {
  const bool receipt = tools::KindNamed(job.kind) == tools::JobKind::kReceipt;
  if (!sent) {
    // Nothing reached the printer: input it will never take, a printer not ready for it (held,
    // so the operator sees why), or one that cannot be reached (queued, tried again).
    if (e.kind == ErrorKind::kInvalid) {
      return Held(HeldReason::kCannotPrint, "not printed, nothing was sent: " + e.message);
    }
    if (e.kind == ErrorKind::kNotReady || e.kind == ErrorKind::kPaperOut ||
        e.kind == ErrorKind::kRefused) {
      return Held(HeldReason::kNotPrinted, e.message);
    }
    return Queued("waiting for the printer: " + e.message, true, false);
  }
  switch (e.outcome) {
    case Outcome::kNotPrinted:
      if (e.kind == ErrorKind::kInvalid) {
        return Held(HeldReason::kCannotPrint, e.message + "; it cannot print as it is");
      }
      if (receipt && e.kind != ErrorKind::kRefused && e.kind != ErrorKind::kPaperOut &&
          job.attempts + 1 < kMaxAttempts) {
        return Queued(e.message + ", printing again", false, false);
      }
      return Held(HeldReason::kNotPrinted, e.message + (receipt ? "; retry prints it afresh" : ""));
    case Outcome::kUnknown:
      if (e.settleLater && receipt) return Queued(e.message, true, true);
      return Held(HeldReason::kUnknown,
                  e.message + (receipt ? kOperatorDecides
                                       : "; check the paper roll, then mark it printed, run it "
                                         "again or discard it"),
                  true);
    case Outcome::kPrinted:
      break;
  }
  return Held(HeldReason::kUnknown, e.message, true);
}

// The same, with the engine's error kept for whoever decides about the job: the printer's
// refusal in its own words, the field at fault.
JobEnd Failed(const EngineError& e, const Job& job, bool sent) {
  JobEnd end = EndOf(e, job, sent);
  end.error = JsonText(e.ToJson());
  return end;
}

}  // namespace

nlohmann::json EngineJob(const Job& job) {
  nlohmann::json out = nlohmann::json::parse(job.body);
  out["kind"] = job.kind;
  return out;
}

JobEnd Execute(const Job& job, Journal& journal, tools::Engine& engine) {
  tools::Job parsed;
  bool settledNotPrinted = false;
  try {
    parsed = tools::ParseJob(EngineJob(job));
  } catch (const EngineError& e) {
    // Stored by an earlier version and no longer passing the check: nothing was sent.
    return Held(HeldReason::kCannotPrint, "not printed, nothing was sent: " + e.message);
  }
  if (job.counterBefore) {
    if (parsed.kind != tools::JobKind::kReceipt) {
      // Reports and cash movements leave no counter to settle them by.
      return Held(HeldReason::kUnknown,
                  "interrupted at the printer; whether it was carried out is unknown: check the "
                  "paper roll, then mark it printed, run it again or discard it");
    }
    if (auto settled = SettleEarlierAttempt(job, parsed, journal, engine)) return *settled;
    settledNotPrinted = true;  // and printed afresh
  }
  bool sent = false;
  JobEnd end;
  try {
    const nlohmann::ordered_json result = engine.Run(parsed, [&](const tools::Snapshot& snapshot) {
      journal.BeginAttempt(job.id, snapshot.counter, snapshot.totals);
      sent = true;
    });
    // A lost answer the engine settled as printed says so.
    const std::string settled = result.value("settled", std::string());
    end = Printed(job, journal, result, settled);
    if (!settled.empty()) end.settlement = "printed";
  } catch (const EngineError& e) {
    end = Failed(e, job, sent);
  }
  if (settledNotPrinted) end.settlement = "not_printed";
  return end;
}

}  // namespace paragon::agent
