// The HTTP interface: JSON endpoints over the journal and the worker's last status reading,
// Server-Sent Events, and the status page. Every request but the page itself carries the token.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>
#include <vector>

#include "events.h"
#include "journal.h"
#include "worker.h"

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
  Server(ServerOptions options, Journal& journal, Worker& worker, Events& events);
  // The port bound, or -1 (the reason on standard error).
  int Bind();
  void Serve();  // until Stop
  void Stop();

 private:
  void Routes();
  bool OriginAllowed(const std::string& origin) const;

  ServerOptions options_;
  Journal& journal_;
  Worker& worker_;
  Events& events_;
  httplib::Server http_;
};

}  // namespace paragon::agent
