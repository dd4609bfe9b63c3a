// How SQLite runs each of the journal's statements: every one that the worker, the job pages or
// a resumed event stream runs finds its rows through an index and never sorts, so that it costs
// the same with 100 000 jobs in the journal as with 100. Asked of SQLite's own plan, not timed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/journal/journal.h"
#include "agent/journal/journal_queries.h"

namespace paragon::agent {
namespace {

// The lines of SQLite's plan for `sql`.
std::vector<std::string> Plan(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  std::vector<std::string> lines;
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
  }
  sqlite3_finalize(stmt);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

TEST(JournalPlans, EveryQueryFindsItsRowsByAnIndexAndNeverSorts) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("journal_plans_" + std::to_string(::getpid()) + ".journal");
  { Journal create(path.string()); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  // What each statement must go through: the index that bounds the rows it reads.
  const struct {
    JournalQuery query;
    const char* through;
  } expected[] = {
      {JournalQuery::kByClientId, "USING INDEX sqlite_autoindex_jobs_1 (client_id=?)"},
      {JournalQuery::kById, "USING INTEGER PRIMARY KEY (rowid=?)"},
      {JournalQuery::kPage, "USING INTEGER PRIMARY KEY (rowid<?)"},
      {JournalQuery::kPageInState, "USING INDEX jobs_by_state (state=? AND id<?)"},
      {JournalQuery::kUnfinishedPage, "USING INDEX jobs_unfinished (id>?)"},
      {JournalQuery::kUntoldPage, "USING INDEX jobs_untold (id>?)"},
      {JournalQuery::kNext, "USING INDEX jobs_waiting"},
      {JournalQuery::kRemoveFinished, "USING INDEX jobs_by_update (updated<?)"},
  };
  for (JournalQuery query : kJournalQueries) {
    SCOPED_TRACE(QueryName(query));
    const std::vector<std::string> plan = Plan(db, QuerySql(query));
    const auto* row = std::find_if(std::begin(expected), std::end(expected),
                                   [&](const auto& e) { return e.query == query; });
    ASSERT_NE(row, std::end(expected)) << "a statement without an expected plan";
    bool through = false;
    for (const std::string& line : plan) {
      EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << "sorts:\n" << Joined(plan);
      EXPECT_NE(line, "SCAN jobs") << "reads the whole table:\n" << Joined(plan);
      through = through || line.find(row->through) != std::string::npos;
    }
    EXPECT_TRUE(through) << "not " << row->through << ":\n" << Joined(plan);
  }
  sqlite3_close(db);
  std::filesystem::remove(path);
}

std::filesystem::path ScratchJournal(const char* name) {
  const auto path = std::filesystem::temp_directory_path() /
                    (std::string(name) + "_" + std::to_string(::getpid()) + ".journal");
  std::filesystem::remove(path);
  return path;
}

std::vector<int64_t> UntoldIds(Journal& journal) {
  std::vector<int64_t> ids;
  for (const Job& job : journal.Untold(0, 100)) ids.push_back(job.id);
  return ids;
}

// What the broker link tells a back office rests on two promises: every change raises the job's
// revision, and a job is untold until the broker acknowledged its latest revision.
TEST(JournalRevisions, EveryChangeIsNewerAndUntoldUntilItsLatestIsTold) {
  const auto path = ScratchJournal("journal_revisions");
  Journal journal(path.string());
  bool created = false;
  const Job job = journal.Add("a", "receipt", "{}", &created);
  EXPECT_EQ(job.revision, 1);
  EXPECT_EQ(UntoldIds(journal), std::vector<int64_t>{job.id});
  journal.MarkTold(job.id, 1);
  EXPECT_TRUE(UntoldIds(journal).empty());

  ASSERT_TRUE(journal.Claim(job.id));
  journal.Finish(job.id, JobState::kPrinted, "");
  EXPECT_EQ(journal.Find(job.id)->revision, 3);
  journal.MarkTold(job.id, 2);  // an older one acknowledged late tells nothing new
  EXPECT_EQ(UntoldIds(journal), std::vector<int64_t>{job.id});
  journal.MarkTold(job.id, 3);
  journal.MarkTold(job.id, 2);  // nor does it undo a newer one
  EXPECT_TRUE(UntoldIds(journal).empty());
  std::filesystem::remove(path);
}

TEST(JournalRevisions, AnEarlierVersionsJobsCountAsToldAndNewOnesDoNot) {
  const auto path = ScratchJournal("journal_upgrade");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE jobs (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                         " client_id TEXT NOT NULL UNIQUE, kind TEXT NOT NULL, body TEXT NOT NULL,"
                         " state TEXT NOT NULL, message TEXT NOT NULL DEFAULT '',"
                         " counter_before INTEGER, attempts INTEGER NOT NULL DEFAULT 0,"
                         " created TEXT NOT NULL DEFAULT '', updated TEXT NOT NULL DEFAULT '');"
                         "INSERT INTO jobs (client_id, kind, body, state) "
                         "VALUES ('old', 'receipt', '{}', 'printed')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Journal journal(path.string());
  EXPECT_TRUE(UntoldIds(journal).empty());
  bool created = false;
  const Job job = journal.Add("new", "receipt", "{}", &created);
  EXPECT_EQ(UntoldIds(journal), std::vector<int64_t>{job.id});
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace paragon::agent
