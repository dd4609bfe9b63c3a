// A pseudo-terminal whose slave end the library opens as its serial port, while the test plays
// the device on the master end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace paragon::testing {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    path_ = ptsname(master_);
  }
  ~Pty() { HangUp(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }

  void Send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
      throw std::runtime_error("pty write");
    }
  }
  // Closes the device's end: the library's side of the line vanishes.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Waits up to `ms` for bytes from the library.
  std::string Receive(int ms) {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
      ms = 20;
    }
    return out;
  }

 private:
  int master_;
  std::string path_;
};

}  // namespace paragon::testing
