#include "agent/journal/journal.h"

#include <cstdint>
#include <utility>

#include "agent/journal/journal_queries.h"

namespace paragon::agent {

namespace {

constexpr const char* kStateNames[] = {"queued", "printing", "printed", "held", "discarded"};

JobState StateFromName(const std::string& name) {
  for (int i = 0; i < 5; ++i) {
    if (name == kStateNames[i]) return JobState(i);
  }
  throw JournalError("unknown job state in the journal: " + name);
}

// One prepared statement, its values bound by position; finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text(stmt_, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int r = sqlite3_step(stmt_);
    if (r == SQLITE_ROW) return true;
    if (r != SQLITE_DONE) Fail();
    return false;
  }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  std::optional<int64_t> Number(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(stmt_, column);
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() { throw JournalError(std::string("journal: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The last column tells whether another job's attempt began after this one's: its snapshot
// then no longer describes the printer as this job left it.
constexpr const char* kColumns =
    "id, client_id, kind, body, state, message, counter_before, totals_before, attempts, "
    "created, updated, "
    "COALESCE(attempt_seq < (SELECT MAX(attempt_seq) FROM jobs), 0), result, held_reason, error, "
    "revision";

constexpr const char* kHeldReasonNames[] = {"", "not_printed", "cannot_print", "unknown"};

std::string JoinNumbers(const std::vector<int64_t>& numbers) {
  std::string text;
  for (int64_t n : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(n);
  }
  return text;
}

std::vector<int64_t> SplitNumbers(const std::string& text) {
  std::vector<int64_t> numbers;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    numbers.push_back(std::stoll(text.substr(start, end - start)));
    start = end + 1;
  }
  return numbers;
}

Job ReadJob(const Statement& s) {
  Job job;
  job.id = *s.Number(0);
  job.clientId = s.Text(1);
  job.kind = s.Text(2);
  job.body = s.Text(3);
  job.state = StateFromName(s.Text(4));
  job.message = s.Text(5);
  job.counterBefore = s.Number(6);
  job.totalsBefore = SplitNumbers(s.Text(7));
  job.attempts = int(s.Number(8).value_or(0));
  job.created = s.Text(9);
  job.updated = s.Text(10);
  job.snapshotOutdated = s.Number(11).value_or(0) != 0;
  job.result = s.Text(12);
  const std::string heldReason = s.Text(13);
  for (int i = 0; i < 4; ++i) {
    if (heldReason == kHeldReasonNames[i]) job.heldReason = HeldReason(i);
  }
  job.error = s.Text(14);
  job.revision = *s.Number(15);
  return job;
}

// `index`: the one the statement must go through. SQLite, without statistics of the journal,
// would often pick the index by state and sort what it found; named, the index is used or the
// statement fails to prepare.
std::string Select(const std::string& where, const char* index = nullptr) {
  return std::string("SELECT ") + kColumns + " FROM jobs " +
         (index ? std::string("INDEXED BY ") + index + " " : "") + where;
}

// Each condition on the state is written as the partial index it needs says it, word for word:
// SQLite uses such an index only for a query whose terms include the index's own.
const std::string kWaiting = "state IN ('queued', 'printing')";
const std::string kUnfinished = "state IN ('queued', 'printing', 'held')";
const std::string kUntold = "told < revision";

}  // namespace

const char* QueryName(JournalQuery query) {
  switch (query) {
    case JournalQuery::kByClientId: return "by client id";
    case JournalQuery::kById: return "by id";
    case JournalQuery::kPage: return "page";
    case JournalQuery::kPageInState: return "page in a state";
    case JournalQuery::kUnfinishedPage: return "unfinished page";
    case JournalQuery::kUntoldPage: return "untold page";
    case JournalQuery::kNext: return "next";
    case JournalQuery::kRemoveFinished: return "remove finished";
  }
  return "?";
}

std::string QuerySql(JournalQuery query) {
  switch (query) {
    case JournalQuery::kByClientId: return Select("WHERE client_id = ?");
    case JournalQuery::kById: return Select("WHERE id = ?");
    case JournalQuery::kPage: return Select("WHERE id < ? ORDER BY id DESC LIMIT ?");
    case JournalQuery::kPageInState:
      return Select("WHERE id < ? AND state = ? ORDER BY id DESC LIMIT ?", "jobs_by_state");
    case JournalQuery::kUnfinishedPage:
      return Select("WHERE " + kUnfinished + " AND id > ? ORDER BY id LIMIT ?", "jobs_unfinished");
    case JournalQuery::kUntoldPage:
      return Select("WHERE " + kUntold + " AND id > ? ORDER BY id LIMIT ?", "jobs_untold");
    case JournalQuery::kNext:
      // A job whose attempt is not yet settled goes first: its snapshot must stay current.
      return Select("WHERE " + kWaiting + " ORDER BY counter_before IS NULL, id LIMIT 1",
                    "jobs_waiting");
    case JournalQuery::kRemoveFinished:
      return "DELETE FROM jobs INDEXED BY jobs_by_update WHERE state IN ('printed', 'discarded') AND "
             "updated < strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?)";
  }
  return "";
}

const char* StateName(JobState state) {
  return kStateNames[int(state)];
}

const char* HeldReasonName(HeldReason reason) {
  return kHeldReasonNames[int(reason)];
}

std::optional<JobState> StateNamed(const std::string& name) {
  for (int i = 0; i < 5; ++i) {
    if (name == kStateNames[i]) return JobState(i);
  }
  return std::nullopt;
}

Journal::Journal(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw JournalError(path + ": " + why);
  }
  sqlite3_busy_timeout(db_, 5000);
  Exec("PRAGMA journal_mode=WAL");
  // Every commit reaches the disk before the worker acts on it.
  Exec("PRAGMA synchronous=FULL");
  Exec(
      "CREATE TABLE IF NOT EXISTS jobs ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " client_id TEXT NOT NULL UNIQUE,"
      " kind TEXT NOT NULL,"
      " body TEXT NOT NULL,"
      " state TEXT NOT NULL,"
      " message TEXT NOT NULL DEFAULT '',"
      " counter_before INTEGER,"
      " attempts INTEGER NOT NULL DEFAULT 0,"
      " created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),"
      " updated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')))");
  // A journal of an earlier version lacks the snapshot's totals by letter and its order, and
  // the results of printed jobs (its jobs have none), and why a job is held (its held jobs show
  // none: the message says it), and the engine's error of a failed attempt (its jobs show none).
  AddColumnIfMissing("totals_before", "TEXT NOT NULL DEFAULT ''");
  AddColumnIfMissing("attempt_seq", "INTEGER");
  AddColumnIfMissing("result", "TEXT");
  AddColumnIfMissing("held_reason", "TEXT NOT NULL DEFAULT ''");
  AddColumnIfMissing("error", "TEXT NOT NULL DEFAULT ''");
  // A journal of an earlier version counts no revisions: its jobs start from their first, and
  // count as told, since their changes were published as they came.
  const bool revisionsNew = AddColumnIfMissing("revision", "INTEGER NOT NULL DEFAULT 1");
  AddColumnIfMissing("told", "INTEGER NOT NULL DEFAULT 0");
  if (revisionsNew) Exec("UPDATE jobs SET told = revision");
  Exec("CREATE INDEX IF NOT EXISTS jobs_by_attempt ON jobs (attempt_seq)");
  // The worker's next job, a page of one state and the old jobs to remove are found without
  // reading the whole journal.
  Exec("CREATE INDEX IF NOT EXISTS jobs_by_state ON jobs (state, id)");
  Exec("CREATE INDEX IF NOT EXISTS jobs_by_update ON jobs (updated)");
  // The worker's next job in the order it takes them, and the jobs not yet final in the order
  // a resumed event stream sends them: each the first rows of its index, however many jobs the
  // journal keeps in other states.
  Exec(("CREATE INDEX IF NOT EXISTS jobs_waiting ON jobs (counter_before IS NULL, id) WHERE " +
        kWaiting).c_str());
  Exec(("CREATE INDEX IF NOT EXISTS jobs_unfinished ON jobs (id) WHERE " + kUnfinished).c_str());
  // The jobs the broker link still has to tell, found among any number of told ones.
  Exec(("CREATE INDEX IF NOT EXISTS jobs_untold ON jobs (id) WHERE " + kUntold).c_str());
}

bool Journal::AddColumnIfMissing(const char* name, const char* definition) {
  Statement columns(db_, "SELECT 1 FROM pragma_table_info('jobs') WHERE name = ?");
  columns.Bind(1, std::string(name));
  if (columns.Step()) return false;
  Exec(("ALTER TABLE jobs ADD COLUMN " + std::string(name) + " " + definition).c_str());
  return true;
}

Journal::~Journal() {
  sqlite3_close(db_);
}

void Journal::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : "failed";
    sqlite3_free(error);
    throw JournalError(std::string("journal: ") + why);
  }
}

Job Journal::Add(const std::string& clientId, const std::string& kind, const std::string& body,
                 bool* created) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO jobs (client_id, kind, body, state) VALUES (?, ?, ?, 'queued') "
                   "ON CONFLICT (client_id) DO NOTHING");
  insert.Bind(1, clientId).Bind(2, kind).Bind(3, body).Step();
  *created = sqlite3_changes(db_) == 1;
  Statement select(db_, QuerySql(JournalQuery::kByClientId).c_str());
  select.Bind(1, clientId);
  if (!select.Step()) throw JournalError("journal: the job just written is not there");
  return ReadJob(select);
}

std::optional<Job> Journal::Find(int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, QuerySql(JournalQuery::kById).c_str());
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return ReadJob(s);
}

std::vector<Job> Journal::Page(size_t limit, std::optional<int64_t> before,
                               std::optional<JobState> state) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, QuerySql(state ? JournalQuery::kPageInState : JournalQuery::kPage).c_str());
  int index = 1;
  s.Bind(index++, before.value_or(INT64_MAX));
  if (state) s.Bind(index++, std::string(StateName(*state)));
  s.Bind(index, int64_t(limit));
  std::vector<Job> jobs;
  while (s.Step()) jobs.push_back(ReadJob(s));
  return jobs;
}

std::vector<Job> Journal::Untold(int64_t after, size_t limit) {
  return PageAfter(JournalQuery::kUntoldPage, after, limit);
}

void Journal::MarkTold(int64_t id, int64_t revision) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "UPDATE jobs SET told = MAX(told, ?) WHERE id = ?");
  s.Bind(1, revision).Bind(2, id).Step();
}

std::vector<JobCount> Journal::Counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_,
              "SELECT kind, state, held_reason, COUNT(*) FROM jobs GROUP BY kind, state, "
              "held_reason ORDER BY kind, state, held_reason");
  std::vector<JobCount> counts;
  while (s.Step()) counts.push_back({s.Text(0), s.Text(1), s.Text(2), s.Number(3).value_or(0)});
  return counts;
}

int64_t Journal::Told(int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT told FROM jobs WHERE id = ?");
  s.Bind(1, id);
  return s.Step() ? s.Number(0).value_or(0) : 0;
}

std::vector<Job> Journal::Unfinished(int64_t after, size_t limit) {
  return PageAfter(JournalQuery::kUnfinishedPage, after, limit);
}

std::vector<Job> Journal::PageAfter(JournalQuery query, int64_t after, size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, QuerySql(query).c_str());
  s.Bind(1, after).Bind(2, int64_t(limit));
  std::vector<Job> jobs;
  while (s.Step()) jobs.push_back(ReadJob(s));
  return jobs;
}

int64_t Journal::RemoveFinishedBefore(int days) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, QuerySql(JournalQuery::kRemoveFinished).c_str());
  s.Bind(1, "-" + std::to_string(days) + " days").Step();
  return sqlite3_changes(db_);
}

std::optional<Job> Journal::Next() {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, QuerySql(JournalQuery::kNext).c_str());
  if (!s.Step()) return std::nullopt;
  return ReadJob(s);
}

bool Journal::Update(const std::string& set, const char* onlyWhen, int64_t id,
                     const std::vector<std::string>& texts, const std::vector<int64_t>& numbers) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, ("UPDATE jobs SET " + set +
                    ", updated = strftime('%Y-%m-%dT%H:%M:%fZ','now'), revision = revision + 1 "
                    "WHERE id = ? " + onlyWhen)
                       .c_str());
  int index = 1;
  for (const std::string& text : texts) s.Bind(index++, text);
  for (int64_t number : numbers) s.Bind(index++, number);
  s.Bind(index, id).Step();
  return sqlite3_changes(db_) == 1;
}

bool Journal::Claim(int64_t id) {
  return Update("state = 'printing'", "AND state IN ('queued', 'printing')", id);
}

void Journal::BeginAttempt(int64_t id, int64_t counter, const std::vector<int64_t>& totals) {
  Update(
      "message = '', totals_before = ?, counter_before = ?, attempts = attempts + 1, "
      "attempt_seq = (SELECT COALESCE(MAX(attempt_seq), 0) + 1 FROM jobs)",
      "", id, {JoinNumbers(totals)}, {counter});
}

void Journal::SetResult(int64_t id, const std::string& result) {
  Update("result = ?", "", id, {result});
}

void Journal::Finish(int64_t id, JobState state, const std::string& message, bool keepAttempt,
                     HeldReason heldReason, const std::string& error) {
  Update(std::string("state = ?, message = ?, held_reason = ?, error = ?") +
             (keepAttempt ? "" : ", counter_before = NULL, totals_before = ''"),
         "", id, {StateName(state), message, HeldReasonName(heldReason), error});
}

void Journal::Requeue(int64_t id, const std::string& message) {
  Finish(id, JobState::kQueued, message, false);
}

bool Journal::Retry(int64_t id) {
  // Held, a job's outcome is known, or only the operator can tell it from the paper roll: the
  // retry is the order to run it afresh.
  return Update(
      "state = 'queued', attempts = 0, counter_before = NULL, totals_before = '', error = ''",
      "AND state = 'held'", id);
}

bool Journal::MarkPrinted(int64_t id) {
  return Update(
      "state = 'printed', message = 'marked printed by the operator', counter_before = NULL, "
      "totals_before = '', error = ''",
      "AND state = 'held'", id);
}

bool Journal::Discard(int64_t id) {
  return Update("state = 'discarded'", "AND state IN ('queued', 'held')", id);
}

}  // namespace paragon::agent
