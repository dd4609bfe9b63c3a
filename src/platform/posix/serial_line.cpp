// Serial line on termios. The Win32 read time-outs are emulated with poll(2) and the monotonic
// clock, so that reads return exactly when a Windows read would.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/device_name.h"
#include "platform/native.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/monotonic.h"

namespace paragon::platform::native {
namespace {

bool SpeedFor(uint32_t baud, speed_t* speed) {
  static constexpr struct {
    uint32_t baud;
    speed_t speed;
  } kSpeeds[] = {{110, B110},       {300, B300},      {600, B600},       {1200, B1200},
                 {2400, B2400},     {4800, B4800},    {9600, B9600},     {19200, B19200},
                 {38400, B38400},   {57600, B57600},  {115200, B115200}, {230400, B230400},
                 {460800, B460800}, {921600, B921600}};
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) {
      *speed = s.speed;
      return true;
    }
  }
  return false;
}

// USB serial adapters hold received bytes up to 16 ms before passing them on unless asked for low
// latency. Drivers without the setting (a pseudo-terminal, most others) refuse the request, and
// the line works as before.
void AskForLowLatency(int fd) {
#ifdef __linux__
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY)) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  (void)::ioctl(fd, TIOCSSERIAL, &serial);
#else
  (void)fd;
#endif
}

class PosixLine final : public SerialLine {
 public:
  explicit PosixLine(int fd) : fd_(fd) {}
  ~PosixLine() override {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }

  bool ApplySettings(uint32_t baud) override {
    speed_t speed;
    if (!SpeedFor(baud, &speed)) return false;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXOFF | IXANY | INPCK | ISTRIP);
    t.c_iflag |= IXON;  // output flow control: the printer's XOFF pauses us
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VMIN] = 0;  // reads never block; waiting is done with poll
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
  }

  bool SetReadTimeouts(const ReadTimeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }
  bool WatchReceivedChars() override { return true; }
  void Purge(enum Purge what) override {
    ::tcflush(fd_, what == Purge::kInput ? TCIFLUSH : TCIOFLUSH);
  }
  bool MaxReceiveQueue(uint32_t* bytes) override {
    *bytes = 0;  // termios has no such figure
    return true;
  }
  bool SetQueueSizes(uint32_t, uint32_t) override { return true; }

  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) override {
    *received = 0;
    if (count == 0) return true;
    const bool hasTotal = timeouts_.multiplier != 0 || timeouts_.constant != 0;
    const uint64_t start = MonotonicMs();
    const uint64_t totalDeadline =
        start + uint64_t{timeouts_.multiplier} * count + timeouts_.constant;
    uint64_t lastByte = 0;
    // Set when poll reports the other end gone (a pseudo-terminal's master closed, an adapter
    // pulled). Once what arrived before is read, nothing more can come: the read fails rather
    // than wait out its limits again and again. Bytes obtained before still count; the next
    // read reports the loss.
    bool gone = false;
    while (*received < count) {
      ssize_t n = ::read(fd_, buffer + *received, count - *received);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) {
        *received += static_cast<uint32_t>(n);
        lastByte = MonotonicMs();
        continue;
      }
      if (gone) return *received > 0;
      // Nothing waiting: sleep until a byte comes or a limit passes.
      int64_t wait = -1;
      const uint64_t now = MonotonicMs();
      if (hasTotal) wait = totalDeadline > now ? int64_t(totalDeadline - now) : 0;
      if (*received > 0 && timeouts_.interval != 0) {
        const uint64_t intervalDeadline = lastByte + timeouts_.interval;
        const int64_t left = intervalDeadline > now ? int64_t(intervalDeadline - now) : 0;
        wait = wait < 0 ? left : std::min(wait, left);
      }
      if (wait == 0) break;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, wait < 0 ? -1 : static_cast<int>(wait));
      if (r < 0 && errno != EINTR) return false;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) gone = true;
    }
    return true;
  }

  bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
    *written = 0;
    while (*written < count) {
      ssize_t n = ::write(fd_, data + *written, count - *written);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd p{fd_, POLLOUT, 0};
          ::poll(&p, 1, -1);
          continue;
        }
        return false;
      }
      *written += static_cast<uint32_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  ReadTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenSerialLine(const char* name) {
  const std::string path = PosixDevicePath(name);
  Descriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return nullptr;
  // Like the Windows open without sharing: nobody else may open the line while we hold it.
  // TIOCEXCL does not hold off a privileged program; the lock holds off every program that locks
  // the line as we do, another one using this library among them.
  if (!::isatty(fd.get()) || ::ioctl(fd.get(), TIOCEXCL) != 0 ||
      ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return nullptr;
  }
  AskForLowLatency(fd.get());
  auto line = std::make_unique<PosixLine>(fd.get());
  fd.release();
  return line;
}

}  // namespace paragon::platform::native
