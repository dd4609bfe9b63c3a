// The rest of the POSIX backend: clock, local time, log file, live-log client, memory probes.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/native.h"
#include "platform/posix/descriptor.h"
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
  bool Send(const void* data, size_t count) override {
    if (::send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return true;
    return errno != ECONNREFUSED && errno != ENOTCONN && errno != ECONNRESET && errno != EPIPE;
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
  Descriptor fd(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) return nullptr;
  auto file = std::make_unique<PosixFile>(fd.get());
  fd.release();
  return file;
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
  Descriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid() || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return nullptr;
  }
  auto client = std::make_unique<SocketLiveLog>(fd.get());
  fd.release();
  return client;
}

namespace {

enum class Access { kRead, kWrite };
constexpr int kDenied = -1;  // the probing call itself is refused here

// Both probes have the kernel copy one byte: it answers EFAULT where the access would fault.
// For writing, the byte is read and written back unchanged; it lies inside the caller's record,
// which the library is about to write anyway. Results: 1 accessible, 0 not, kDenied.

// process_vm_readv/writev on our own process: one call each.
int ProbeWithProcessVm(char* at, Access access) {
  char byte;
  iovec local{&byte, 1};
  iovec remote{at, 1};
  if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != 1) {
    return errno == EFAULT ? 0 : kDenied;
  }
  if (access == Access::kWrite && ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0) != 1) {
    return errno == EFAULT ? 0 : kDenied;
  }
  return 1;
}

// Where a sandbox refuses those calls (a seccomp profile, ENOSYS, EPERM): a pipe. write(2) from
// the byte reads it, read(2) into it writes it back.
int ProbeWithPipe(char* at, Access access) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return 0;  // no way to tell: not accessible
  int result = ::write(fds[1], at, 1) == 1 ? 1 : 0;
  if (result == 1 && access == Access::kWrite) result = ::read(fds[0], at, 1) == 1 ? 1 : 0;
  ::close(fds[0]);
  ::close(fds[1]);
  return result;
}

// Access is granted per page, so one byte of each page the range touches tells.
bool Probe(const void* address, size_t count, Access access) {
  if (count == 0) return true;
  if (!address) return false;
  static std::atomic<bool> processVmDenied{false};
  static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(address);
  const uintptr_t last = first + (count - 1);
  if (last < first) return false;  // wraps around the address space
  for (uintptr_t at = first;; at = (at / page + 1) * page) {
    char* byte = reinterpret_cast<char*>(at);
    int result = kDenied;
    if (!processVmDenied.load(std::memory_order_relaxed)) {
      result = ProbeWithProcessVm(byte, access);
      if (result == kDenied) processVmDenied.store(true, std::memory_order_relaxed);
    }
    if (result == kDenied) result = ProbeWithPipe(byte, access);
    if (result != 1) return false;
    if (last / page == at / page) return true;
  }
}

}  // namespace

bool CanRead(const void* address, size_t count) {
  return Probe(address, count, Access::kRead);
}

bool CanWrite(void* address, size_t count) {
  return Probe(address, count, Access::kWrite);
}

}  // namespace paragon::platform
