// The HTTP interface: JSON endpoints over the journal and the worker's last status reading,
// Server-Sent Events, and the status page. Every request but the page itself carries the token.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "agent/http/connections.h"
#include "agent/http/event_stream.h"
#include "agent/jobs/submissions.h"
#include "agent/jobs/worker.h"
#include "agent/journal/events.h"
#include "agent/journal/journal.h"
#include "agent/metrics/metrics.h"

namespace paragon::agent {

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 8181;                   // 0: any free port
  std::vector<std::string> origins;  // beside the agent's own
  size_t maxBody = 64 * 1024;
  std::string token;
};

class Server {
 public:
  Server(ServerOptions options, Journal& journal, Worker& worker, Events& events,
         Submissions& submissions, Metrics& metrics);
  // The port bound, or -1 (the reason on standard error).
  int Bind();
  void Serve();  // until Stop
  void Stop();

 private:
  void Routes();
  // Before any route: the cross-origin rules, then the token every request but the page and
  // /health carries. Handled when the request has been answered here.
  httplib::Server::HandlerResponse Admit(const httplib::Request& req, httplib::Response& res);
  // A page of another origin: refused unless allowed, and a preflight answered. Whether the
  // request was answered.
  bool AnsweredForOrigin(const httplib::Request& req, httplib::Response& res) const;
  bool OriginAllowed(const std::string& origin) const;
  // What the HTTP library refuses by itself comes without a body: say what it was.
  void ExplainRefusal(httplib::Response& res) const;
  // A POST route. Its body is read here, at most the largest body allowed: one over it (also
  // one sent in chunks, without a length) is refused with 413 as soon as it passes the limit.
  void Post(const std::string& pattern, httplib::Server::Handler handler);
  // The state a stream that resumes from an earlier run is given first.
  EventStreams::State CurrentState();

  ServerOptions options_;
  Journal& journal_;
  Worker& worker_;
  Events& events_;
  Submissions& submissions_;
  Metrics& metrics_;
  HttpServer http_;
  EventStreams streams_;
  std::mutex stopMutex_;
  std::condition_variable served_;
  bool stopAsked_ = false;
  bool serving_ = false;
};

}  // namespace paragon::agent
