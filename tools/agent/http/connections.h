// The HTTP library's server with the agent's own handling of connections, so that no client can
// keep the others waiting: every connection is served on a thread of its own (an event stream
// or a slow client holds only its own), up to a number at once; reading a request, its headers
// and body, has a deadline however slowly the bytes come; a connection idle between requests is
// closed. The routes, the parsing and the answers stay the library's.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace paragon::agent {

struct ConnectionLimits {
  size_t connections = 512;                  // served at once; more are closed at once
  std::chrono::milliseconds request{10000};  // to read a request's headers and body
  std::chrono::milliseconds idle{5000};      // between requests on a kept-alive connection
  std::chrono::milliseconds write{5000};     // for a client to take the next bytes
  size_t requestsPerConnection = 100;
};

class HttpServer : public httplib::Server {
 public:
  explicit HttpServer(ConnectionLimits limits = {});
  ~HttpServer() override;

  // After a bind: connections that arrive together wait to be accepted, however many.
  void ListenLong();
  // From a handler: the connection it answers is closed after the answer (a body left unread).
  static void CloseAfterAnswer();
  // From a handler's content provider, once the answer's headers are sent: the connection's
  // socket, taken from the server, which neither reads nor writes nor closes it again and frees
  // the connection's thread. The provider then returns false.
  static socket_t TakeConnection();

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Until a request's first byte is there (true), or the idle time passed or the server stops.
  bool WaitForRequest(socket_t sock, bool buffered);

  ConnectionLimits limits_;
  std::atomic<size_t> open_{0};
};

}  // namespace paragon::agent
