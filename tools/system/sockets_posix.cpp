/*
 * Wraps the POSIX socket calls for waiting, sending, receiving and setting options, and probes
 * whether a port can be listened on. ListenProblem resolves the address, tries bind and listen on
 * a throwaway socket with the options ListenAlone sets, and for a port in use asks ListenersOn for
 * names. ListenersOn reads the kernel's TCP tables for listening sockets and hands these to the
 * lookup of the processes that hold them. No state is kept between calls.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "system/holders_posix.h"
#include "system/sockets.h"

namespace paragon::tools::sys {

int PollSocket(socket_t sock, bool write, std::chrono::milliseconds wait) {
  pollfd p{sock, short(write ? POLLOUT : POLLIN), 0};
  // A wait already past, such as -5 ms, becomes 0: poll takes a negative timeout as no limit and
  // would block.
  const int r = ::poll(&p, 1, int(std::max<int64_t>(0, wait.count())));
  if (r < 0) return errno == EINTR ? 0 : -1;
  // An error or a hangup also makes poll return 1, so the caller learns of it from its next send
  // or recv.
  return r > 0 ? 1 : 0;
}

ssize_t SendToSocket(socket_t sock, const char* data, size_t size) {
  return ::send(sock, data, size, MSG_NOSIGNAL);
}

void SendAtOnce(socket_t sock) {
  const int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void SetNonBlocking(socket_t sock) {
  ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
}

ssize_t ReceiveFromSocket(socket_t sock, char* data, size_t size) {
  return ::recv(sock, data, size, 0);
}

int PollSockets(std::vector<SocketWait>& sockets, std::chrono::milliseconds wait) {
  std::vector<pollfd> polled;
  polled.reserve(sockets.size());
  for (const SocketWait& s : sockets) {
    polled.push_back({s.sock, short(POLLIN | (s.write ? POLLOUT : 0)), 0});
  }
  const int r = ::poll(polled.data(), polled.size(), int(std::max<int64_t>(0, wait.count())));
  for (size_t i = 0; i < sockets.size(); ++i) {
    // A closed or failed socket counts as readable, so that a caller who then calls recv is told
    // of it.
    sockets[i].readable = polled[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL);
    sockets[i].writable = polled[i].revents & POLLOUT;
  }
  // A failed or interrupted poll counts as none ready; revents began at 0, so the flags come out
  // false too.
  return std::max(r, 0);
}

void ListenLong(socket_t sock) {
  ::listen(sock, SOMAXCONN);
}

void CloseSocket(socket_t sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

void ListenAlone(socket_t sock) {
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

namespace {

// The sockets listening on the TCP port, as their descriptors' links read ("socket:[4242]"),
// from the kernel's tables: "0: 0100007F:1FF5 00000000:0000 0A 00000000:00000000 00:00000000
// 00000000 1000 0 4242 ...", the local port in hexadecimal, state 0A listening.
std::set<std::string> ListeningSockets(int port) {
  std::set<std::string> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode) ||
          state != "0A") {
        continue;
      }
      const size_t colon = local.rfind(':');
      if (colon == std::string::npos) continue;
      // In the row shown above, the text after the colon, 1FF5, is 8181 in base 16; its inode then
      // gives "socket:[4242]".
      if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) {
        out.insert("socket:[" + inode + "]");
      }
    }
  }
  return out;
}

}  // namespace

std::string ListenersOn(int port) {
  return ProcessList(ProcessesHolding(ListeningSockets(port)));
}

std::string ListenProblem(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int r = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found); r != 0) {
    return ::gai_strerror(r);
  }
  std::string why;
  // One address that can listen is enough and clears earlier failures; if none can, the last
  // failure's words are returned.
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int sock = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (sock < 0) {
      why = std::strerror(errno);
      continue;
    }
    ListenAlone(sock);
    const bool listens = ::bind(sock, a->ai_addr, a->ai_addrlen) == 0 && ::listen(sock, 1) == 0;
    if (!listens) {
      // Kept at once, since ListenersOn reads files and may change errno.
      const int error = errno;
      why = std::strerror(error);
      if (error == EADDRINUSE) {
        if (const std::string who = ListenersOn(port); !who.empty()) why += ": " + who;
      }
    }
    ::close(sock);
    if (listens) {
      why.clear();
      break;
    }
  }
  ::freeaddrinfo(found);
  return why;
}

}  // namespace paragon::tools::sys
