// Runs one job at the printer, exactly once. Before a fiscal document whose outcome is unknown is
// touched again (the line went silent after a command, or an earlier run of the agent died while
// the job was at the printer), the printer is asked what it knows: whether a receipt is open, its
// receipt counter and the day's sales total as the status request reports them, against the
// values recorded in the journal just before the attempt began. The job is then settled as
// printed, as not printed (an open receipt is cancelled; the job may run again), or as unknown
// (held for an operator).
#pragma once

#include <chrono>
#include <string>

#include "journal.h"

namespace paragon::agent {

struct JobEnd {
  JobState state = JobState::kPrinted;  // printed, held, or queued to run again
  std::string message;
  bool printerAway = false;  // queued because the printer cannot be reached: wait a while
};

// The port is open. Records each step in the journal before it acts, and with a job printed what
// the printer told of it (result.h).
JobEnd Execute(const Job& job, Journal& journal);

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
