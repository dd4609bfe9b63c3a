/*
 * Wraps the Winsock calls for waiting, sending, receiving and setting options, and probes whether
 * a port can be listened on. Winsock must already be started in the process. ListenProblem tries
 * bind and listen on a throwaway socket with the options ListenAlone sets; for a port in use it
 * asks ListenersOn, which gathers process ids from the IPv4 and IPv6 listener tables and turns
 * each into a program name. No state is kept between calls.
 */
#include <algorithm>
#include <set>

#include "system/sockets.h"  // winsock2.h, through the HTTP library
#include "system/windows_text.h"

// After winsock2.h.
#include <iphlpapi.h>

namespace paragon::tools::sys {

int PollSocket(socket_t sock, bool write, std::chrono::milliseconds wait) {
  WSAPOLLFD p{sock, short(write ? POLLOUT : POLLIN), 0};
  // A negative wait would mean no limit to WSAPoll, so it is raised to 0, which only looks and
  // returns.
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
  // The wait is still spent, so a caller that loops on this does not spin while it has no sockets.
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
  // SOCKET_ERROR (-1) is given as 0, none ready.
  return std::max(r, 0);
}

void ListenLong(socket_t sock) {
  ::listen(sock, SOMAXCONN);
}

void CloseSocket(socket_t sock) {
  ::shutdown(sock, SD_BOTH);
  ::closesocket(sock);
}

void ListenAlone(socket_t sock) {
  // Windows frees a closed listener's port at once; SO_REUSEADDR there would let another
  // program take the port from under a listening one.
  const BOOL on = TRUE;
  ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
               sizeof on);
}

namespace {

// The system's table of TCP listeners of one address family, with their processes.
template <typename Table>
void AddListeners(ULONG family, int port, std::set<DWORD>& pids) {
  std::vector<unsigned char> table;
  DWORD size = 0;
  DWORD r = ERROR_INSUFFICIENT_BUFFER;
  // The first try has room for one row; when that is too little, the call puts the size it needs
  // in `size` and the next try allocates it. The table can grow between two calls, hence more than
  // two tries, but no more than four.
  for (int tries = 0; r == ERROR_INSUFFICIENT_BUFFER && tries < 4; ++tries) {
    table.resize(std::max<DWORD>(size, sizeof(Table)));
    size = DWORD(table.size());
    r = GetExtendedTcpTable(table.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
  }
  // A family whose table cannot be had adds nothing, and the other family's listeners still count.
  if (r != NO_ERROR) return;
  const auto* rows = reinterpret_cast<const Table*>(table.data());
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    // The port in network order, in the low half.
    if (ntohs(u_short(rows->table[i].dwLocalPort)) == port) {
      pids.insert(rows->table[i].dwOwningPid);
    }
  }
}

std::string ProgramOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // A process that has ended or may not be opened is still listed by its id, with "?" as its name.
  if (!process) return "?";
  wchar_t path[MAX_PATH];
  // Goes in as the buffer's room and comes back as the path's length, without the ending null.
  DWORD length = MAX_PATH;
  const bool named = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  if (!named) return "?";
  std::wstring_view name(path, length);
  // "C:\tools\paragond.exe" becomes "paragond.exe"; the extension stays.
  if (const size_t slash = name.find_last_of(L"\\/"); slash != name.npos) {
    name.remove_prefix(slash + 1);
  }
  return Narrow(name);
}

}  // namespace

std::string ListenersOn(int port) {
  // A set, so a process that listens on both families or on several addresses is named once.
  std::set<DWORD> pids;
  AddListeners<MIB_TCPTABLE_OWNER_PID>(AF_INET, port, pids);
  AddListeners<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, port, pids);
  // Only other programs are named: a port held by this process alone gives an empty text.
  pids.erase(GetCurrentProcessId());
  pids.erase(0);  // not known (Wine's table names no owners)
  std::string text;
  for (DWORD pid : pids) {
    if (!text.empty()) text += ", ";
    text += ProgramOf(pid) + " (process " + std::to_string(pid) + ")";
  }
  return text;
}

std::string ListenProblem(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int r = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found); r != 0) {
    // On Windows getaddrinfo returns a Winsock error code, which the system has a text for like
    // other errors.
    return ErrorText(DWORD(r));
  }
  std::string why;
  for (addrinfo* a = found; a; a = a->ai_next) {
    const SOCKET sock = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (sock == INVALID_SOCKET) {
      why = ErrorText(DWORD(::WSAGetLastError()));
      continue;
    }
    ListenAlone(sock);
    const bool listens = ::bind(sock, a->ai_addr, int(a->ai_addrlen)) == 0 &&
                         ::listen(sock, 1) == 0;
    if (!listens) {
      // Read before ListenersOn and closesocket, whose own calls may replace the thread's last
      // error.
      const DWORD error = DWORD(::WSAGetLastError());
      why = ErrorText(error);
      if (error == WSAEADDRINUSE) {
        if (const std::string who = ListenersOn(port); !who.empty()) why += ": " + who;
      }
    }
    ::closesocket(sock);
    // The first address that can listen settles it, and failures of earlier ones are dropped.
    if (listens) {
      why.clear();
      break;
    }
  }
  ::freeaddrinfo(found);
  return why;
}

}  // namespace paragon::tools::sys
