#include <algorithm>

#include "system/sockets.h"  // winsock2.h, through the HTTP library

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

void SetNonBlocking(socket_t sock) {
  u_long on = 1;
  ::ioctlsocket(sock, FIONBIO, &on);
}

ssize_t ReceiveFromSocket(socket_t sock, char* data, size_t size) {
  return ::recv(sock, data, int(size), 0);
}

int PollSockets(std::vector<SocketWait>& sockets, std::chrono::milliseconds wait) {
  std::vector<WSAPOLLFD> polled;
  polled.reserve(sockets.size());
  for (const SocketWait& s : sockets) {
    polled.push_back({s.sock, short(POLLRDNORM | (s.write ? POLLWRNORM : 0)), 0});
  }
  if (polled.empty()) {  // WSAPoll refuses an empty set
    ::Sleep(DWORD(std::max<int64_t>(0, wait.count())));
    return 0;
  }
  const int r = ::WSAPoll(polled.data(), ULONG(polled.size()),
                          int(std::max<int64_t>(0, wait.count())));
  for (size_t i = 0; i < sockets.size(); ++i) {
    sockets[i].readable = polled[i].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL);
    sockets[i].writable = polled[i].revents & POLLWRNORM;
  }
  return std::max(r, 0);
}

void ListenLong(socket_t sock) {
  ::listen(sock, SOMAXCONN);
}

void CloseSocket(socket_t sock) {
  ::shutdown(sock, SD_BOTH);
  ::closesocket(sock);
}

}  // namespace paragon::tools::sys
