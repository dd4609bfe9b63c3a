// The job journal: every job and each change of its state, in SQLite (write-ahead log), written
// before the worker acts on it, so that a crash or a restart loses nothing and a job whose
// outcome was in doubt is found again at the next start.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/journal/journal_queries.h"
#include "errors/error.h"

namespace paragon::agent {

// queued: waits for the worker; printing: handed to the printer, outcome not yet known;
// printed: done; held: waits for an operator's retry or discard (message says why);
// discarded: given up by an operator.
enum class JobState { kQueued, kPrinting, kPrinted, kHeld, kDiscarded };
const char* StateName(JobState state);
std::optional<JobState> StateNamed(const std::string& name);

// Why a job is held, which tells what the operator can do: not printed (print it again once the
// printer is put right), cannot print as it is (only a discard helps), or unknown (the paper
// roll tells).
enum class HeldReason { kNone, kNotPrinted, kCannotPrint, kUnknown };
const char* HeldReasonName(HeldReason reason);  // "" for kNone

struct Job {
  int64_t id = 0;
  std::string clientId;
  std::string kind;  // receipt, daily_report, cash_in, cash_out
  std::string body;  // the request's JSON
  JobState state = JobState::kQueued;
  std::string message;  // why it is held, or what the last attempt found
  HeldReason heldReason = HeldReason::kNone;
  // The snapshot, set while an attempt's outcome is not settled: the printer's receipt counter
  // and the day's totals by letter (hundredths), read just before the attempt's first frame.
  std::optional<int64_t> counterBefore;
  std::vector<int64_t> totalsBefore;
  bool snapshotOutdated = false;  // another job's attempt began after it: it tells nothing now
  int attempts = 0;
  std::string created, updated;  // UTC, ISO 8601
  std::string result;            // JSON: what the printer told of the printed job; empty: none
  // JSON: the engine's error of the last attempt that failed (its kind, the printer's refusal in
  // its own words, the field at fault), for a person deciding about the job; empty: none.
  std::string error;
  // One more at each change: of two copies of a job, the one with the higher revision is newer.
  int64_t revision = 1;
};

// How many jobs of a kind are in a state (and, held, for a reason).
struct JobCount {
  std::string kind, state, heldReason;
  int64_t count = 0;
};

class JournalError : public tools::Error {
 public:
  using tools::Error::Error;
};

class Journal {
 public:
  explicit Journal(const std::string& path);  // throws JournalError
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The new job, or the one queued before under the same client id (then `created` is false).
  Job Add(const std::string& clientId, const std::string& kind, const std::string& body,
          bool* created);
  std::optional<Job> Find(int64_t id);
  // Newest first: at most `limit` jobs, those with an id below `before` when given, in `state`
  // when given.
  std::vector<Job> Page(size_t limit, std::optional<int64_t> before, std::optional<JobState> state);
  // Jobs not yet final (queued, printing, held) with an id above `after`, oldest first, at most
  // `limit`.
  std::vector<Job> Unfinished(int64_t after, size_t limit);
  // Jobs whose latest revision the broker has not acknowledged (MarkTold), with an id above
  // `after`, oldest first, at most `limit`: what a back office has still to learn.
  std::vector<Job> Untold(int64_t after, size_t limit);
  void MarkTold(int64_t id, int64_t revision);
  // Every job counted by kind, state and held reason: for a monitoring system's scrape, not a
  // hot path (it reads the whole journal).
  std::vector<JobCount> Counts();
  int64_t Told(int64_t id);  // the revision the broker acknowledged; 0: none, or no such job
  // Removes printed and discarded jobs last changed more than `days` days ago; held and queued
  // ones stay whatever their age. How many went.
  int64_t RemoveFinishedBefore(int days);
  // The oldest job the worker has to take up: queued, or left printing by an earlier run.
  std::optional<Job> Next();

  // Each writes the job's new state; the worker then acts. Claim marks the job printing, unless
  // an operator discarded it meanwhile (then false).
  bool Claim(int64_t id);
  void BeginAttempt(int64_t id, int64_t counter, const std::vector<int64_t>& totals);
  void SetResult(int64_t id, const std::string& result);  // JSON, see Job
  // keepAttempt: the outcome is not settled, the snapshot stays for the settlement. error: see
  // Job.
  void Finish(int64_t id, JobState state, const std::string& message, bool keepAttempt = false,
              HeldReason heldReason = HeldReason::kNone, const std::string& error = "");
  void Requeue(int64_t id, const std::string& message);  // clears the attempt
  // An operator's orders: false when the job is not in a state that allows them. Retry runs a
  // held job afresh; MarkPrinted records a held job found on the paper roll as printed.
  bool Retry(int64_t id);
  bool MarkPrinted(int64_t id);
  bool Discard(int64_t id);

 private:
  void Exec(const char* sql);
  bool AddColumnIfMissing(const char* name, const char* definition);  // whether it was missing
  // The jobs a page query (?1 the id after, ?2 the most) finds, oldest first.
  std::vector<Job> PageAfter(JournalQuery query, int64_t after, size_t limit);
  // UPDATE jobs SET `set` (its ? bound to the texts, then the numbers) for the job `id`, where
  // `onlyWhen` ("AND ...") holds; whether it changed the job.
  bool Update(const std::string& set, const char* onlyWhen, int64_t id,
              const std::vector<std::string>& texts = {}, const std::vector<int64_t>& numbers = {});
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace paragon::agent
