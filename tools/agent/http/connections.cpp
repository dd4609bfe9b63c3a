/*
 * Serves HTTP connections on a detached thread each, with limits on their number, idle time,
 * reading and writing. The library hands an accepted socket to ThreadPerConnection, whose thread
 * runs process_and_close_socket: it waits for a request's first byte, sets the deadline, lets the
 * library parse and answer through DeadlineStream, and repeats until there is a reason to close.
 * Handlers run on that same thread, so CloseAfterAnswer and TakeConnection reach the loop through
 * thread_local variables.
 */
#include "agent/http/connections.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "system/sockets.h"

namespace paragon::agent {

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool closeAfterAnswer = false;
thread_local socket_t connection = INVALID_SOCKET;  // being served on this thread
thread_local bool taken = false;

// Whether the socket can be read (or written) within `wait`.
bool Ready(socket_t sock, bool write, std::chrono::milliseconds wait) {
  return tools::sys::PollSocket(sock, write, wait) > 0;
}

void Address(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int r = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                     : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  // A failed call leaves `ip` and `port` untouched; an address neither IPv4 nor IPv6 empties `ip`
  // and leaves `port`.
  if (r != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// A connection's bytes, read through a buffer (the library reads a request line a byte at a
// time) and never past the deadline of the request being read.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, std::chrono::milliseconds write) : sock_(sock), write_(write) {}

  void StartRequest(Clock::time_point deadline) { deadline_ = deadline; }
  bool Buffered() const { return begin_ < end_; }

  bool is_readable() const override { return Buffered() || Ready(sock_, false, Left()); }
  bool is_writable() const override { return Ready(sock_, true, write_); }

  ssize_t read(char* ptr, size_t size) override {
    if (!Buffered()) {
      // Each refill waits only for what is left of the request's time: with 10 seconds, a byte
      // that arrives after 9 leaves 1 for the rest, so bytes trickling in do not extend it.
      if (!Ready(sock_, false, Left())) return -1;  // the deadline passed
      const ssize_t n = ::recv(sock_, buffer_, sizeof buffer_, 0);
      if (n <= 0) return n;
      begin_ = 0;
      end_ = size_t(n);
    }
    // May give fewer bytes than asked for; the buffer is refilled only once it is empty, so
    // nothing unread is overwritten.
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    return ssize_t(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;  // a client that takes nothing more is given up
    return tools::sys::SendToSocket(sock_, ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  std::chrono::milliseconds Left() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  }

  socket_t sock_;
  std::chrono::milliseconds write_;
  Clock::time_point deadline_{};
  char buffer_[4096];
  size_t begin_ = 0, end_ = 0;
};

// A thread for each connection; shutdown waits until every one has ended.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      // Counted before the thread exists, so a shutdown that follows at once cannot miss it.
      std::lock_guard<std::mutex> lock(mutex_);
      ++running_;
    }
    std::thread([this, fn = std::move(fn)] {
      fn();
      // Held through the notify: shutdown cannot return, and this object be destroyed, while the
      // thread still has to signal through its members.
      std::lock_guard<std::mutex> lock(mutex_);
      if (--running_ == 0) ended_.notify_all();
    }).detach();
  }

  void shutdown() override {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  size_t running_ = 0;
};

}  // namespace

HttpServer::HttpServer(ConnectionLimits limits) : limits_(limits) {
  new_task_queue = [] { return new ThreadPerConnection; };
  // What every answer's Keep-Alive header says: the limits this class keeps.
  set_keep_alive_max_count(limits_.requestsPerConnection);
  set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits_.idle).count());
}

HttpServer::~HttpServer() = default;

void HttpServer::CloseAfterAnswer() {
  closeAfterAnswer = true;
}

void HttpServer::ListenLong() {
  tools::sys::ListenLong(svr_sock_);
}

socket_t HttpServer::TakeConnection() {
  taken = true;
  return connection;
}

bool HttpServer::WaitForRequest(socket_t sock, bool buffered) {
  // A client may send its next request along with the one before; those bytes have already left
  // the socket, so polling it would miss them.
  if (buffered) return true;
  const auto until = Clock::now() + limits_.idle;
  // In slices, so that a stopping server is seen soon.
  while (svr_sock_ != INVALID_SOCKET) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    // With 250 ms left, the polls last at most 100, 100 and 50 ms.
    const int r = tools::sys::PollSocket(
        sock, false, std::min(left, std::chrono::milliseconds(100)));
    if (r != 0) return r > 0;
  }
  return false;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  const size_t open = ++open_;
  bool ok = false;
  // Beyond the limit the socket goes straight to the close below: with the default 512 being
  // served, one more counts 513.
  if (open <= limits_.connections) {
    tools::sys::SendAtOnce(sock);
    connection = sock;
    taken = false;
    DeadlineStream stream(sock, limits_.write);
    for (size_t served = 0; served < limits_.requestsPerConnection; ++served) {
      if (!WaitForRequest(sock, stream.Buffered())) break;
      // The time starts once a first byte is waiting, so the idle wait does not shorten it.
      stream.StartRequest(Clock::now() + limits_.request);
      closeAfterAnswer = false;
      bool closed = false;
      const bool last = served + 1 == limits_.requestsPerConnection;
      ok = process_request(stream, last, closed, nullptr);
      if (taken || !ok || closed || closeAfterAnswer) break;
    }
  }
  --open_;
  // A taken socket has a new owner, who may have closed it already; closing it here could hit
  // another connection given the same number.
  if (!taken) tools::sys::CloseSocket(sock);
  connection = INVALID_SOCKET;
  return ok;
}

}  // namespace paragon::agent
