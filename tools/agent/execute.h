// Runs one job at the printer, exactly once. A receipt's outcome is decided before any other job
// touches the printer. A command the printer or the library refuses inside the receipt: it is
// cancelled at once and the job is held as not printed, so a retry prints it afresh. An outcome
// really unknown (the line went silent, or an earlier run of the agent died while the job was at
// the printer) is settled from the snapshot taken just before the receipt's first frame
// (settlement.h): printed, not printed (it runs again), or unknown (held for the operator). A
// snapshot another job has outdated is never used.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "journal.h"
#include "status.h"

namespace paragon::agent {

struct JobEnd {
  JobState state = JobState::kPrinted;  // printed, held, or queued to run again
  std::string message;
  bool printerAway = false;  // queued because the printer cannot be reached: wait a while
  bool keepAttempt = false;  // the outcome is not settled: the snapshot stays in the journal
  HeldReason heldReason = HeldReason::kNone;  // a held job: what the operator can do about it
};

// The port is open. Records each step in the journal before it acts, and with a job printed what
// the printer told of it (result.h). `fiscalAfter` gets the fiscal status read as a printed
// receipt's result, so that the status reading after the job need not ask for it again.
JobEnd Execute(const Job& job, Journal& journal, std::optional<tools::FiscalStatus>* fiscalAfter);

// How many attempts at a receipt end with "not printed" before the job is held.
constexpr int kMaxAttempts = 3;

// After an exchange that failed, the printer may still be sending answers to requests nobody
// waits for any more (an agent killed mid-receipt, a garbled answer): a request sent then reads
// an old answer and fails at once, and retried at once it keeps the printer's queue full. The
// next request waits this long, so that the line has gone quiet.
constexpr std::chrono::milliseconds kQuietPause{2000};
// Asking the printer whether a receipt printed: so many tries, kQuietPause apart, before the
// answer is "unknown".
constexpr int kSettleTries = 3;

}  // namespace paragon::agent
