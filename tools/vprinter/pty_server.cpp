/*
 * Joins a LineDevice to a pseudo-terminal in one loop. Run reads what the program wrote and passes
 * it to the device; Enqueue gives each byte of the answer a due time, and Flush writes those whose
 * time has come. Queue times are microseconds since the server started, while the device is given
 * milliseconds. Calls into the device from the loop and the console handler are made under mutex_.
 */
#include "vprinter/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vprinter {

PtyServer::PtyServer(LineDevice& device) : device_(device) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    if (master_ >= 0) close(master_);
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  path_ = ptsname(master_);
  termios t{};
  if (tcgetattr(master_, &t) == 0) {
    // Raw mode stops the terminal from echoing bytes or translating them, such as CR to newline.
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
  }
  // Holding this end open keeps the line up while no program has it open; on Linux the master
  // would otherwise report a hang-up once the last user closed it.
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
  // With a program that does not read, write now fails at once and does not stall the loop.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  startUs_ = NowUs();
}

PtyServer::~PtyServer() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

uint64_t PtyServer::NowUs() const {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) -
         startUs_;
}

void PtyServer::SetConsole(int fd, std::function<void(const std::string&)> onLine) {
  consoleFd_ = fd;
  onLine_ = std::move(onLine);
}

void PtyServer::Enqueue(const std::vector<Emission>& emissions, uint64_t nowUs) {
  for (const Emission& e : emissions) {
    const uint64_t at = nowUs + e.atUs;
    if (e.hangUp) {
      hangUpAtUs_ = at;
      continue;
    }
    if (e.holdMs > 0) {
      outgoing_.emplace(at, char(kXoff));
      // XOFF and XON are queued like other bytes: with holdMs 2000 and a start at 1000000, XON is
      // due at 3000000.
      outgoing_.emplace(at + uint64_t(e.holdMs) * 1000, char(kXon));
      continue;
    }
    for (size_t i = 0; i < e.bytes.size(); ++i) {
      // With perByteUs 1000 three bytes are due at 0, 1000 and 2000 after the start; with 0 they
      // are due together.
      outgoing_.emplace(at + i * e.perByteUs, e.bytes[i]);
    }
  }
  unsent_ = outgoing_.size();
}

void PtyServer::Flush(uint64_t nowUs) {
  std::string due;
  auto it = outgoing_.begin();
  for (; it != outgoing_.end() && it->first <= nowUs; ++it) due += it->second;
  size_t sent = 0;
  while (sent < due.size()) {
    const ssize_t n = write(master_, due.data() + sent, due.size() - sent);
    if (n <= 0) break;  // the other side is not reading: keep the rest for later
    sent += size_t(n);
  }
  for (size_t i = 0; i < sent; ++i) outgoing_.erase(outgoing_.begin());
  // A hang-up waits until the bytes already due are written, so the program can receive the part
  // of the answer meant to come before it.
  const bool dueBytesLeft = !outgoing_.empty() && outgoing_.begin()->first <= nowUs;
  if (hangUpAtUs_ && *hangUpAtUs_ <= nowUs && !dueBytesLeft) {
    // Both ends close: the program's side of the line sees it go away. Serving ends with it.
    close(slave_);
    close(master_);
    // -1 keeps the destructor from closing these again, and poll skips a negative descriptor.
    slave_ = master_ = -1;
    outgoing_.clear();
    hangUpAtUs_.reset();
  }
}

void PtyServer::ReadConsole() {
  char buf[256];
  const ssize_t n = read(consoleFd_, buf, sizeof buf);
  if (n <= 0) {
    consoleFd_ = -1;  // end of input: the console is gone, the server goes on
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    if (buf[i] != '\n') {
      consoleLine_ += buf[i];
      continue;
    }
    // Keeps the handler from changing the device while another holder of the lock uses it.
    // consoleLine_ carries an unfinished line over to the next read.
    std::lock_guard<std::mutex> lock(mutex_);
    if (onLine_) onLine_(consoleLine_);
    consoleLine_.clear();
  }
}

void PtyServer::Run(const std::atomic<bool>& stop) {
  while (!stop.load()) {
    Flush(NowUs());
    unsent_ = outgoing_.size();
    int timeoutMs = 50;
    if (!outgoing_.empty()) {
      const uint64_t now = NowUs(), next = outgoing_.begin()->first;
      // Rounded up so the loop does not wake too early: 1500 microseconds become 2 ms. The 50 ms
      // cap bounds how long a stop or the device's own output waits to be noticed.
      timeoutMs = next <= now ? 0 : int(std::min<uint64_t>(50, (next - now + 999) / 1000));
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {consoleFd_, POLLIN, 0}};
    const int ready = poll(fds, consoleFd_ >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    {
      const uint64_t now = NowUs();
      std::lock_guard<std::mutex> lock(mutex_);
      // Done before the test of ready, so the device's own output is collected even when nothing
      // arrived.
      Enqueue(device_.TakeUnsolicited(now / 1000), now);
    }
    if (ready <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        const uint64_t now = NowUs();
        std::lock_guard<std::mutex> lock(mutex_);
        Enqueue(device_.Receive(std::string_view(buf, size_t(n)), now / 1000), now);
      }
    }
    // A closed pipe may report only POLLHUP; reading then returns 0 and ReadConsole gives the
    // descriptor up.
    if (consoleFd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) ReadConsole();
  }
}

}  // namespace vprinter
