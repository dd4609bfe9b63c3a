// The journal's statements, each named, so that a test can ask SQLite how it runs every one of
// them: the hot ones must cost the same with 100 000 jobs in the journal as with 100.
#pragma once

#include <string>

namespace paragon::agent {

enum class JournalQuery {
  kByClientId,      // the job of a client id (?1)
  kById,            // a job (?1)
  kPage,            // newest first below an id (?1), at most ?2
  kPageInState,     // the same in one state (?2), at most ?3
  kUnfinishedPage,  // jobs not yet final after an id (?1), oldest first, at most ?2
  kUntoldPage,      // jobs the broker link has not told after an id (?1), oldest first, at most ?2
  kNext,            // the worker's next job
  kRemoveFinished,  // printed and discarded jobs last changed before ?1 (a date modifier)
};
constexpr JournalQuery kJournalQueries[] = {
    JournalQuery::kByClientId,     JournalQuery::kById, JournalQuery::kPage,
    JournalQuery::kPageInState,    JournalQuery::kUnfinishedPage, JournalQuery::kUntoldPage,
    JournalQuery::kNext,
    JournalQuery::kRemoveFinished};

const char* QueryName(JournalQuery query);
std::string QuerySql(JournalQuery query);

}  // namespace paragon::agent
