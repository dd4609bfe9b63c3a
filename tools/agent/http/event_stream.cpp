#include "agent/http/event_stream.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "agent/http/connections.h"
#include "system/sockets.h"

namespace paragon::agent {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kStatePage = 100;             // jobs read from the journal at a time
constexpr size_t kLowWater = 64 * 1024;        // a stream's next page is read below this
constexpr std::chrono::milliseconds kLagging{10};  // how often a stream that lags is tried

std::string Frame(const std::string& id, const Event& e) {
  return "id: " + id + "\nevent: " + e.type + "\ndata: " + e.data + "\n\n";
}

// The answer's body is chunked (its headers said so): each piece is one chunk.
std::string Chunk(const std::string& text) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  return size + text + "\r\n";
}

}  // namespace

// What the writer and the threads that hand it work share.
struct EventStreams::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable freed;  // a place
  bool changed = false;  // an event, a stream arrived, or a place is wanted
  bool stop = false;
  int places = 0;  // streams open or on their way
  std::vector<std::unique_ptr<Stream>> arriving;
};

struct EventStreams::Stream {
  socket_t sock;
  uint64_t from;  // the last event given, or the one after which its state was read
  // While its state is sent: the last job sent (0: none yet); nothing once it is all sent.
  std::optional<int64_t> stateAfter;
  bool statusSent = false;
  std::string unsent;
  Clock::time_point lastSent = Clock::now();
  bool gone = false;
};

EventStreams::EventStreams(Events& events, State state)
    : events_(events), state_(std::move(state)), shared_(std::make_shared<Shared>()) {
  // Held by the listener, not the listener by this: the events may outlive the streams.
  events_.OnChange([shared = shared_] {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->changed = true;
    shared->wake.notify_one();
  });
  writer_ = std::thread([this] { Write(); });
}

EventStreams::~EventStreams() {
  Stop();
}

void EventStreams::Stop() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_one();
    shared_->freed.notify_all();
  }
  if (writer_.joinable()) writer_.join();
}

void EventStreams::Serve(const httplib::Request& req, httplib::Response& res) {
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->places >= kMaxStreams) {
      // A client that closed its streams and opens new ones at once finds its old places free:
      // the writer looks for streams whose clients have gone now, not at its next round.
      shared_->changed = true;
      shared_->wake.notify_one();
      shared_->freed.wait_for(lock, 2 * kCheckEvery, [&] {
        return shared_->stop || shared_->places < kMaxStreams;
      });
    }
    if (shared_->stop || shared_->places >= kMaxStreams) {
      res.status = 503;
      res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
      res.set_content("{\"error\":\"too many event streams are open; try again later\"}",
                      "application/json");
      return;
    }
    ++shared_->places;
  }
  auto stream = std::make_unique<Stream>();
  // Taken before the state is read: a change meanwhile comes again after it.
  stream->from = events_.Last();
  if (req.has_header("Last-Event-ID")) {
    const auto resumed = events_.SequenceOf(req.get_header_value("Last-Event-ID"));
    if (resumed && events_.KeptAfter(*resumed)) {
      stream->from = *resumed;
    } else {
      stream->stateAfter = 0;
    }
  }
  // The place goes back if the stream never reaches the writer (its headers could not be sent).
  struct Handover {
    std::shared_ptr<Shared> shared;
    std::unique_ptr<Stream> stream;
    ~Handover() {
      if (!stream) return;
      std::lock_guard<std::mutex> lock(shared->mutex);
      --shared->places;
      shared->freed.notify_all();
    }
  };
  auto handover = std::make_shared<Handover>();
  handover->shared = shared_;
  handover->stream = std::move(stream);
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream", [handover](size_t, httplib::DataSink&) {
        if (!handover->stream) return false;
        handover->stream->sock = HttpServer::TakeConnection();
        tools::sys::SetNonBlocking(handover->stream->sock);
        std::lock_guard<std::mutex> lock(handover->shared->mutex);
        handover->shared->arriving.push_back(std::move(handover->stream));
        handover->shared->changed = true;
        handover->shared->wake.notify_one();
        return false;  // the server lets the connection go: the writer has it
      });
}

void EventStreams::Feed(Stream& s) {
  std::string text;
  if (s.stateAfter) {
    if (s.unsent.size() >= kLowWater) return;
    if (!s.statusSent) {
      text += Frame(events_.Id(s.from), state_.status());
      s.statusSent = true;
    }
    const auto page = state_.jobs(*s.stateAfter, kStatePage);
    for (const auto& [id, event] : page) text += Frame(events_.Id(s.from), event);
    s.stateAfter = page.empty() ? std::nullopt : std::optional<int64_t>(page.back().first);
  } else if (!events_.KeptAfter(s.from)) {
    // Too far behind: the events it missed are gone, so its state is sent again.
    s.from = events_.Last();
    s.stateAfter = 0;
    s.statusSent = false;
    return Feed(s);
  } else {
    const auto events = events_.After(s.from, std::chrono::milliseconds(0));
    if (!events) return;
    for (const Event& e : *events) {
      text += Frame(events_.Id(e.sequence), e);
      s.from = e.sequence;
    }
  }
  if (text.empty() && s.unsent.empty() && Clock::now() - s.lastSent >= kIdleComment) {
    text = ": idle\n\n";
  }
  if (!text.empty()) s.unsent += Chunk(text);
}

void EventStreams::Write() {
  std::vector<std::unique_ptr<Stream>> streams;
  std::vector<tools::sys::SocketWait> waits;
  char scratch[512];
  bool lagging = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      if (!lagging) {
        shared_->wake.wait_for(lock, kCheckEvery,
                               [&] { return shared_->stop || shared_->changed; });
      }
      if (shared_->stop) break;
      shared_->changed = false;
      for (auto& s : shared_->arriving) streams.push_back(std::move(s));
      shared_->arriving.clear();
    }
    for (auto& s : streams) Feed(*s);

    waits.clear();
    for (const auto& s : streams) waits.push_back({s->sock, !s->unsent.empty()});
    tools::sys::PollSockets(waits, lagging ? kLagging : std::chrono::milliseconds(0));
    lagging = false;
    for (size_t i = 0; i < streams.size(); ++i) {
      Stream& s = *streams[i];
      // A client sends nothing on its stream: what can be read is its end, or a failure.
      if (waits[i].readable && tools::sys::ReceiveFromSocket(s.sock, scratch, sizeof scratch) <= 0) {
        s.gone = true;
        continue;
      }
      if (waits[i].writable) {
        const ssize_t n = tools::sys::SendToSocket(s.sock, s.unsent.data(), s.unsent.size());
        if (n > 0) {
          s.unsent.erase(0, size_t(n));
          s.lastSent = Clock::now();
        }
      }
      if (s.unsent.size() > kMaxUnsent) s.gone = true;
      lagging = lagging || (!s.gone && (!s.unsent.empty() || s.stateAfter));
    }
    const auto gone = std::remove_if(streams.begin(), streams.end(), [](const auto& s) {
      if (s->gone) tools::sys::CloseSocket(s->sock);
      return s->gone;
    });
    const int ended = int(streams.end() - gone);
    streams.erase(gone, streams.end());
    if (ended > 0) {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->places -= ended;
      shared_->freed.notify_all();
    }
  }
  for (auto& s : streams) tools::sys::CloseSocket(s->sock);
  std::lock_guard<std::mutex> lock(shared_->mutex);
  for (auto& s : shared_->arriving) tools::sys::CloseSocket(s->sock);
  shared_->arriving.clear();
}

}  // namespace paragon::agent
