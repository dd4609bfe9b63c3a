// Status changes and job changes as Server-Sent Events: the worker publishes, each /events
// client waits for what came after the last event it sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace paragon::agent {

struct Event {
  uint64_t sequence = 0;  // within this run of the agent
  std::string type;       // "status" or "job"
  std::string data;       // JSON, one line
};

class Events {
 public:
  Events();
  // An event's id on the wire, "RUN-SEQUENCE": RUN tells this run of the agent from the earlier
  // ones, whose sequences started from 1 as well.
  std::string Id(uint64_t sequence) const;
  // The sequence that an id from this run names; nothing for an id of another run, or none.
  std::optional<uint64_t> SequenceOf(const std::string& id) const;
  // Whether every event after `sequence` is still kept (a client that far behind loses none).
  bool KeptAfter(uint64_t sequence);

  void Publish(const std::string& type, const std::string& data);
  // The events after `sequence`, waiting up to `wait` for one (empty when none came); nothing
  // once closed.
  std::optional<std::vector<Event>> After(uint64_t sequence, std::chrono::milliseconds wait);
  uint64_t Last();
  // Wakes every waiting client for good (the agent stops).
  void Close();
  // Called after every event published and at the close, on the publisher's thread: for one
  // that waits on a condition of its own.
  void OnChange(std::function<void()> listener);

 private:
  static constexpr size_t kKept = 256;  // a slow client loses the oldest
  const std::string run_;               // the start's time in milliseconds
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Event> events_;
  std::vector<std::function<void()>> listeners_;
  uint64_t last_ = 0;
  bool closed_ = false;
};

}  // namespace paragon::agent
