// Keeps the journal from growing for ever: printed and discarded jobs older than a number of
// days are removed at the start and once a day after. Held and queued jobs stay, however old:
// they still wait for the printer or for an operator.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent/journal/journal.h"

namespace paragon::agent {

class Retention {
 public:
  // Removes the first time before it returns; then daily on a thread of its own until destroyed.
  Retention(Journal& journal, int days);
  ~Retention();
  Retention(const Retention&) = delete;
  Retention& operator=(const Retention&) = delete;

 private:
  void RemoveOld();

  Journal& journal_;
  int days_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace paragon::agent
