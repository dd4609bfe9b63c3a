// GET /events: Server-Sent Events to a page or a till. Each stream is served on its own
// connection's thread and waits for events without holding anything another request needs; at
// most kMaxStreams are open at once, and one more is answered 503 with Retry-After.
//
// A client that resumes (Last-Event-ID) with an id of this run gets what came after it; with an
// id from an earlier run of the agent, or one so old that the events after it are no longer
// kept, it gets the current state first (the printer's status and every job not yet final),
// then the live stream.
#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "events.h"

namespace paragon::agent {

class EventStreams {
 public:
  static constexpr int kMaxStreams = 64;
  static constexpr int kRetryAfterSeconds = 5;

  // `state`: the current state as events (type and data; their sequence is not looked at).
  EventStreams(Events& events, std::function<std::vector<Event>()> state);
  void Serve(const httplib::Request& req, httplib::Response& res);

 private:
  Events& events_;
  std::function<std::vector<Event>()> state_;
  std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace paragon::agent
