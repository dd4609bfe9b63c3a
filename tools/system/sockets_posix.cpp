#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sockets.h"

namespace paragon::tools::sys {

int PollSocket(socket_t sock, bool write, std::chrono::milliseconds wait) {
  pollfd p{sock, short(write ? POLLOUT : POLLIN), 0};
  const int r = ::poll(&p, 1, int(std::max<int64_t>(0, wait.count())));
  if (r < 0) return errno == EINTR ? 0 : -1;
  return r > 0 ? 1 : 0;
}

ssize_t SendToSocket(socket_t sock, const char* data, size_t size) {
  return ::send(sock, data, size, MSG_NOSIGNAL);
}

void SendAtOnce(socket_t sock) {
  const int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void CloseSocket(socket_t sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace paragon::tools::sys
