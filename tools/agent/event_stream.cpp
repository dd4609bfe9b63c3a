/*
 * Answers an event-stream request with a chunked body that goes on until the agent stops or a
 * write fails. Serve takes a place, picks the sequence to start after, and puts the state's frames
 * in front when a client cannot resume. The content provider does the rest: it waits on Events and
 * remembers the last sequence it sent. It also shares the place, which is given back when the last
 * copy goes.
 */
#include "event_stream.h"

#include <string>

namespace paragon::agent {

namespace {

// Holds one of the streams' places for as long as the stream's provider lives.
class Place {
 public:
  explicit Place(std::shared_ptr<std::atomic<int>> open) : open_(std::move(open)) {}
  ~Place() { --*open_; }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> open_;
};

std::string Frame(const std::string& id, const Event& e) {
  return "id: " + id + "\nevent: " + e.type + "\ndata: " + e.data + "\n\n";
}

}  // namespace

EventStreams::EventStreams(Events& events, std::function<std::vector<Event>()> state)
    : events_(events), state_(std::move(state)) {}

void EventStreams::Serve(const httplib::Request& req, httplib::Response& res) {
  // Counted before the check, so two requests arriving together cannot both get the last place:
  // with 63 open, one sees 64 and stays, the other sees 65 and steps back.
  if (++*open_ > kMaxStreams) {
    --*open_;
    res.status = 503;
    res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
    res.set_content("{\"error\":\"too many event streams are open; try again later\"}",
                    "application/json");
    return;
  }
  auto place = std::make_shared<Place>(open_);
  // Taken before the state is read: a change meanwhile comes again in the live stream.
  uint64_t from = events_.Last();
  std::string first;
  if (req.has_header("Last-Event-ID")) {
    const auto resumed = events_.SequenceOf(req.get_header_value("Last-Event-ID"));
    if (resumed && events_.KeptAfter(*resumed)) {
      from = *resumed;
    } else {
      for (const Event& e : state_()) first += Frame(events_.Id(from), e);
    }
  }
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream", [this, from, first, place](size_t, httplib::DataSink& sink) mutable {
        std::string chunk = std::move(first);
        first.clear();
        if (chunk.empty()) {
          const auto events = events_.After(from, std::chrono::seconds(15));
          if (!events) return false;  // the agent stops
          // A line that starts with a colon is ignored by the client; writing one after 15 quiet
          // seconds lets a lost connection show itself as a failed write.
          if (events->empty()) chunk = ": idle\n\n";
          for (const Event& e : *events) {
            chunk += Frame(events_.Id(e.sequence), e);
            from = e.sequence;
          }
        }
        return sink.write(chunk.data(), chunk.size());
      });
}

}  // namespace paragon::agent
