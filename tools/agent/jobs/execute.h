// Runs one job at the printer, exactly once, through the receipt engine (engine.h), which
// checks it, prints it, cancels a refused receipt and settles a lost answer. What is the agent's
// own is the journal and the job's state: each step is recorded before it acts (the snapshot
// before the first frame), and an outcome the engine leaves open decides the job's state. A
// receipt refused or not printed is held, so a retry prints it afresh; an outcome really unknown
// (the line went silent, or an earlier run of the agent died while the job was at the printer)
// is settled from the snapshot kept in the journal. A snapshot another job has outdated is never
// used.
#pragma once

#include <chrono>
#include <string>

#include "agent/journal/journal.h"
#include "receipt/engine.h"

namespace paragon::agent {

struct JobEnd {
  JobState state = JobState::kPrinted;  // printed, held, or queued to run again
  std::string message;
  bool printerAway = false;  // queued because the printer cannot be reached: wait a while
  bool keepAttempt = false;  // the outcome is not settled: the snapshot stays in the journal
  HeldReason heldReason = HeldReason::kNone;  // a held job: what the operator can do about it
  std::string error = "";  // JSON: the engine's error behind it (Job::error), or empty
  // An earlier attempt left open was settled on the way: "printed", "not_printed" or
  // "unknown" (also for a snapshot outdated); empty: none was.
  std::string settlement = "";
};

// The port is open. Records each step in the journal before it acts, and with a job printed what
// the printer told of it (the engine's result).
JobEnd Execute(const Job& job, Journal& journal, tools::Engine& engine);

// The job as the engine takes it: {"kind": ..., and the request's own fields}.
nlohmann::json EngineJob(const Job& job);

// How many attempts at a receipt end with "not printed" before the job is held.
constexpr int kMaxAttempts = 3;

// After an exchange that failed, the printer may still be sending answers to requests nobody
// waits for any more: the next request waits this long, so that the line has gone quiet.
constexpr std::chrono::milliseconds kQuietPause{2000};

}  // namespace paragon::agent
