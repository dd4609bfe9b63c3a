/*
 * Numbers published events from 1 and keeps the newest 256 under one mutex, which also guards the
 * listeners and the closed flag. Publish wakes the threads blocked in After, then runs the
 * listeners; Close does the same, and After returns nothing from then on. SequenceOf turns an id
 * back into a sequence, KeptAfter tells whether the queue still covers it, and After continues
 * from there.
 */
#include "agent/journal/events.h"

namespace paragon::agent {

Events::Events()
    : run_(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count())) {}

std::string Events::Id(uint64_t sequence) const {
  return run_ + "-" + std::to_string(sequence);
}

std::optional<uint64_t> Events::SequenceOf(const std::string& id) const {
  const std::string prefix = run_ + "-";
  if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  uint64_t sequence = 0;
  for (size_t i = prefix.size(); i < id.size(); ++i) {
    // Tested before multiplying, so a number too long is refused instead of wrapping to a small
    // one.
    if (id[i] < '0' || id[i] > '9' || sequence > UINT64_MAX / 10 - 1) return std::nullopt;
    sequence = sequence * 10 + uint64_t(id[i] - '0');
  }
  return sequence;
}

bool Events::KeptAfter(uint64_t sequence) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sequence >= last_) return sequence == last_;
  // After 300 events, 45 to 300 are kept: 44 has missed nothing, 43 has lost event 44.
  return !events_.empty() && events_.front().sequence <= sequence + 1;
}

void Events::Publish(const std::string& type, const std::string& data) {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({++last_, type, data});
    if (events_.size() > kKept) events_.pop_front();
    // Copied so that listeners run unlocked; one calling Last() would otherwise deadlock.
    listeners = listeners_;
  }
  changed_.notify_all();
  for (const auto& listener : listeners) listener();
}

void Events::OnChange(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.push_back(std::move(listener));
}

std::optional<std::vector<Event>> Events::After(uint64_t sequence, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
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
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or a waiter that just tested it could sleep through the notification.
    closed_ = true;
    listeners = listeners_;
  }
  changed_.notify_all();
  for (const auto& listener : listeners) listener();
}

}  // namespace paragon::agent
