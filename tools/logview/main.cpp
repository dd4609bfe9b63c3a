// paragon-logview: watches the traffic log live. It binds the channel that the library sends
// each log line to while logging is on (Port_LoggingStart), and prints what arrives.
//
//   paragon-logview [--once]     --once: exit after the first message (for scripts)
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/private_directory.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void Stop(int) {
  g_stop = 1;
}

// The channel's directory must be private to this user; create it when it is the /tmp default.
bool PrepareDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!paragon::platform::IsPrivateDirectory(dir)) {
    std::fprintf(stderr, "paragon-logview: %s must be a directory of mode 0700 owned by you\n",
                 dir.c_str());
    return false;
  }
  return true;
}

// The viewer's channel bound at `path` (its inode in `bound`, to know it again); -1 when it
// cannot be (said on standard error, but for a path too long for a socket's address).
int BindChannel(const std::string& path, struct stat& bound) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // A channel left behind, or one that another viewer holds: this viewer takes it over.
  ::unlink(path.c_str());
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::lstat(path.c_str(), &bound) != 0) {
    std::fprintf(stderr, "paragon-logview: cannot listen on %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return -1;
  }
  return fd;
}

// The stop signals are blocked except inside the wait, which takes one that came just before
// it (or while a message was printed) at once, instead of sleeping until the next message.
// The signal mask to wait with.
sigset_t WatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = Stop;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  sigset_t stopSignals, whileWaiting;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &stopSignals, &whileWaiting);
  sigdelset(&whileWaiting, SIGINT);
  sigdelset(&whileWaiting, SIGTERM);
  return whileWaiting;
}

// Each message as it comes, until a stop signal (or after the first, `once`).
void ShowMessages(int fd, const sigset_t& whileWaiting, bool once) {
  char message[512];
  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    if (::ppoll(&p, 1, nullptr, &whileWaiting) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const ssize_t n = ::recv(fd, message, sizeof message, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      break;
    }
    // The library sends a lone line feed before each header, then headers and lines without one.
    std::fwrite(message, 1, size_t(n), stdout);
    if (!(n == 1 && message[0] == '\n')) std::fputc('\n', stdout);
    std::fflush(stdout);
    if (once) break;
  }
}

// Only this viewer's own channel goes: a viewer started since has bound a new one there.
void LeaveChannel(const std::string& path, const struct stat& bound) {
  struct stat now {};
  if (::lstat(path.c_str(), &now) == 0 && now.st_ino == bound.st_ino &&
      now.st_dev == bound.st_dev) {
    ::unlink(path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else {
      std::fprintf(stderr, "usage: %s [--once]\n", argv[0]);
      return 2;
    }
  }
  const std::string path = paragon::platform::LiveLogAddress();
  if (!PrepareDirectory(path.substr(0, path.rfind('/')))) return 1;
  struct stat bound {};
  const int fd = BindChannel(path, bound);
  if (fd < 0) return 1;
  const sigset_t whileWaiting = WatchStopSignals();
  std::fprintf(stderr, "paragon-logview: listening on %s\n", path.c_str());
  ShowMessages(fd, whileWaiting, once);
  ::close(fd);
  LeaveChannel(path, bound);
  return 0;
}
