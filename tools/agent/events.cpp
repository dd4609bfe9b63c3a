/*
 * Numbers the events and keeps the latest 256 under one mutex; a reader passes in the last
 * sequence it saw, so no reader's progress is stored here.
 */
#include "events.h"

namespace paragon::agent {

void Events::Publish(const std::string& type, const std::string& data) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({++last_, type, data});
    if (events_.size() > kKept) events_.pop_front();
  }
  changed_.notify_all();
}

std::optional<std::vector<Event>> Events::After(uint64_t sequence, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is checked before sleeping too, so an event published before the call is
  // returned at once.
  changed_.wait_for(lock, wait, [&] { return closed_ || last_ > sequence; });
  if (closed_) return std::nullopt;
  std::vector<Event> out;
  for (const Event& e : events_) {
    if (e.sequence > sequence) out.push_back(e);
  }
  return out;
}

uint64_t Events::Last() {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

void Events::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace paragon::agent
