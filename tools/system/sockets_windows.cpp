#include <algorithm>

#include "sockets.h"  // winsock2.h, through the HTTP library

namespace paragon::tools::sys {

int PollSocket(socket_t sock, bool write, std::chrono::milliseconds wait) {
  WSAPOLLFD p{sock, short(write ? POLLOUT : POLLIN), 0};
  const int r = ::WSAPoll(&p, 1, int(std::max<int64_t>(0, wait.count())));
  if (r < 0) return -1;
  return r > 0 ? 1 : 0;
}

ssize_t SendToSocket(socket_t sock, const char* data, size_t size) {
  // Windows signals nothing when the peer has gone.
  return ::send(sock, data, int(size), 0);
}

void SendAtOnce(socket_t sock) {
  const BOOL on = TRUE;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void CloseSocket(socket_t sock) {
  ::shutdown(sock, SD_BOTH);
  ::closesocket(sock);
}

}  // namespace paragon::tools::sys
