/*
 * Clears old printed and discarded jobs out of the journal, first on the constructing thread and
 * then every 24 hours on a background thread, which the destructor wakes and joins.
 */
#include "agent/journal/retention.h"

#include <chrono>
#include <cstdio>

namespace paragon::agent {

Retention::Retention(Journal& journal, int days) : journal_(journal), days_(days) {
  RemoveOld();
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    // False after 24 hours, so a removal follows; true as soon as stopping_ is set, which ends the
    // loop. The predicate also ignores spurious wake-ups.
    while (!stop_.wait_for(lock, std::chrono::hours(24), [this] { return stopping_; })) {
      lock.unlock();
      RemoveOld();
      lock.lock();
    }
  });
}

Retention::~Retention() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void Retention::RemoveOld() {
  try {
    const int64_t removed = journal_.RemoveFinishedBefore(days_);
    if (removed > 0) {
      std::fprintf(stderr, "paragond: %lld printed or discarded jobs older than %d days removed\n",
                   static_cast<long long>(removed), days_);
    }
  } catch (const JournalError& e) {
    // Not worth stopping for: the next day tries again, and the worker reports a broken journal.
    std::fprintf(stderr, "paragond: removing old jobs: %s\n", e.what());
  }
}

}  // namespace paragon::agent
