// The rest of the POSIX backend: clock, local time, log file, live-log client, memory probe.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/native.h"
#include "platform/posix/monotonic.h"
#include "platform/posix/private_directory.h"

namespace paragon::platform {

namespace native {
uint32_t TickMs() {
  return static_cast<uint32_t>(MonotonicMs());
}
void SleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
}  // namespace native

LocalTime GetLocalTime() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  ::localtime_r(&ts.tv_sec, &t);
  return {t.tm_year + 1900,
          t.tm_mon + 1,
          t.tm_mday,
          t.tm_hour,
          t.tm_min,
          t.tm_sec,
          static_cast<int>(ts.tv_nsec / 1000000),
          t.tm_wday};
}

namespace {

class PosixFile final : public OutputFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  bool Write(const void* data, size_t count) override {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
      ssize_t n = ::write(fd_, p, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

class SocketLiveLog final : public LiveLogClient {
 public:
  explicit SocketLiveLog(int fd) : fd_(fd) {}
  ~SocketLiveLog() override { ::close(fd_); }
  void Send(const void* data, size_t count) override {
    (void)::send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
  }

 private:
  int fd_;
};

std::string LiveLogDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  return "/tmp/paragon-" + std::to_string(::geteuid());
}

}  // namespace

bool IsPrivateDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::unique_ptr<OutputFile> CreateOutputFile(const char* path) {
  if (!path) return nullptr;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

std::string LiveLogAddress() {
  return LiveLogDirectory() + "/Tarnik_MailSlot";
}

std::unique_ptr<LiveLogClient> ConnectLiveLog() {
  const std::string dir = LiveLogDirectory();
  if (!IsPrivateDirectory(dir)) return nullptr;
  const std::string path = dir + "/Tarnik_MailSlot";
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
    return nullptr;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return nullptr;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<SocketLiveLog>(fd);
}

bool CanRead(const void* address, size_t count) {
  if (count == 0) return true;
  if (!address) return false;
  // Copy through the kernel in page-sized pieces: it reports EFAULT instead of faulting.
  static thread_local char sink[4096];
  const char* p = static_cast<const char*>(address);
  while (count > 0) {
    const size_t piece = count < sizeof sink ? count : sizeof sink;
    iovec local{sink, piece};
    iovec remote{const_cast<char*>(p), piece};
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(piece)) {
      return false;
    }
    p += piece;
    count -= piece;
  }
  return true;
}

}  // namespace paragon::platform
