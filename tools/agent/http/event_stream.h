// GET /events: Server-Sent Events to a page or a till. Once a stream's headers are sent, its
// connection leaves the HTTP server's thread for the one writer that serves every stream: an
// event is framed once for all of them, without a thread woken for each; a stream whose client
// has gone is noticed within kCheckEvery and its place freed; a client that stops reading is let
// go once kMaxUnsent bytes wait for it (it comes back with Last-Event-ID). At most kMaxStreams
// are open at once; one more is answered 503 with Retry-After.
//
// A client that resumes (Last-Event-ID) with an id of this run gets what came after it. One
// with an id from an earlier run, or so old that the events after it are no longer kept, gets
// the current state first: the printer's status, then every job not yet final, read from the
// journal a page at a time as the client takes them (however many jobs wait, the agent holds
// one page for it), then what happened meanwhile.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "agent/journal/events.h"

namespace paragon::agent {

class EventStreams {
 public:
  static constexpr int kMaxStreams = 64;
  static constexpr int kRetryAfterSeconds = 5;
  static constexpr size_t kMaxUnsent = 1 << 20;
  static constexpr std::chrono::milliseconds kCheckEvery{200};
  static constexpr std::chrono::seconds kIdleComment{15};  // sent when nothing else was

  // The current state, for a stream that cannot resume.
  struct State {
    std::function<Event()> status;
    // Jobs not yet final with an id above `after`, oldest first, at most `limit`: (id, event).
    std::function<std::vector<std::pair<int64_t, Event>>(int64_t after, size_t limit)> jobs;
  };

  EventStreams(Events& events, State state);
  ~EventStreams();
  EventStreams(const EventStreams&) = delete;
  EventStreams& operator=(const EventStreams&) = delete;

  void Serve(const httplib::Request& req, httplib::Response& res);
  // Closes every stream and ends the writer; streams asked for later are refused.
  void Stop();

 private:
  struct Stream;
  struct Shared;
  void Write();
  // Adds what the stream is to be sent next, if anything: a page of its state, or the events
  // after the last one it was given.
  void Feed(Stream& stream);

  Events& events_;
  State state_;
  std::shared_ptr<Shared> shared_;
  std::thread writer_;
};

}  // namespace paragon::agent
