// Status changes and job changes as Server-Sent Events: the worker publishes, each /events
// client waits for what came after the last event it sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace paragon::agent {

struct Event {
  uint64_t sequence = 0;
  std::string type;  // "status" or "job"
  std::string data;  // JSON, one line
};

class Events {
 public:
  void Publish(const std::string& type, const std::string& data);
  // The events after `sequence`, waiting up to `wait` for one (empty when none came); nothing
  // once closed.
  std::optional<std::vector<Event>> After(uint64_t sequence, std::chrono::milliseconds wait);
  uint64_t Last();
  // Wakes every waiting client for good (the agent stops).
  void Close();

 private:
  static constexpr size_t kKept = 256;  // a slow client loses the oldest
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  uint64_t last_ = 0;
  bool closed_ = false;
};

}  // namespace paragon::agent
