// The printer's serial port as the worker holds it through a day: closed when the line fails
// (a USB adapter pulled, the printer switched off) and opened again with a growing pause, so
// that a printer that comes back is found within seconds and one that stays away costs an
// attempt every few seconds at most. The device the path names is remembered at each opening:
// when the path disappears or names another device (an adapter plugged in again, a
// /dev/serial/by-id link made anew), the port is opened again on what it names now.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace paragon::agent {

class ReopeningPort {
 public:
  using Clock = std::chrono::steady_clock;
  // The pause before the first attempt after a failure, and the longest one.
  static constexpr std::chrono::milliseconds kFirstPause{400};
  static constexpr std::chrono::milliseconds kLongestPause{5000};

  ReopeningPort(std::string path, int baud);
  ~ReopeningPort();  // closes it
  ReopeningPort(const ReopeningPort&) = delete;
  ReopeningPort& operator=(const ReopeningPort&) = delete;

  // Opens the port when it is closed and an attempt is due; whether it is open. Why the last
  // attempt failed is in `why` (untouched when nothing was tried).
  bool Ensure(std::string* why);
  // The line failed: the port is closed, and the next attempt waits a pause longer than the last.
  void Lost();
  // The printer answered: the next failure starts again from the first pause.
  void Answered();
  // Whether the path still names the device that was opened (false when it is gone; true when
  // the name is none the system can look up).
  bool SameDevice() const;
  bool open() const { return open_; }
  // How long until the next attempt to open (zero when open or due).
  std::chrono::milliseconds UntilNextAttempt() const;

 private:
  void Close();
  void Backoff();

  std::string path_;
  int baud_;
  bool open_ = false;
  bool known_ = false;  // whether the path could be looked at when it was opened
  dev_t device_ = 0;    // what the path named at the opening
  ino_t inode_ = 0;
  Clock::time_point nextAttempt_{};
  std::chrono::milliseconds pause_{0};
};

}  // namespace paragon::agent
