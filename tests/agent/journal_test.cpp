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

}  // namespace
}  // namespace paragon::agent
