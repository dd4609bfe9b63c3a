/*
 * Keeps one serial port usable across failures by spacing the attempts to open it. Ensure opens
 * the port and notes which device the path named, and SameDevice later compares the path against
 * that note. Lost closes the port and sets the next due time, which Ensure and UntilNextAttempt
 * both read; only Answered undoes the growth of the pause.
 */
#include "agent/jobs/reopening_port.h"

#include <paragon/paragon.h>
#include <sys/stat.h>

#include <algorithm>

#include "receipt/outcome.h"
#include "system/port_problem.h"

namespace paragon::agent {

ReopeningPort::ReopeningPort(std::string path, int baud) : path_(std::move(path)), baud_(baud) {}

ReopeningPort::~ReopeningPort() {
  Close();
}

void ReopeningPort::Close() {
  if (open_) (void)Port_Close();
  open_ = false;
}

void ReopeningPort::Backoff() {
  // Failures in a row wait 400, 800, 1600, 3200 and then 5000 ms, as doubling 3200 to 6400 meets
  // the cap.
  pause_ = pause_.count() == 0 ? kFirstPause : std::min(pause_ * 2, kLongestPause);
  nextAttempt_ = Clock::now() + pause_;
}

bool ReopeningPort::Ensure(std::string* why) {
  if (open_) return true;
  if (Clock::now() < nextAttempt_) return false;
  struct stat named {};
  const ResultCode r = Port_Open(path_.c_str(), baud_);
  if (r != PARAGON_OK) {
    // In the words the command-line tool uses: missing, held by another program, or not allowed.
    *why = r == PARAGON_ERR_PORT_OPEN || r == PARAGON_ERR_PORT_SETTINGS
               ? tools::sys::WhyPortCannotOpen(path_)
               : path_ + ": " + tools::DescribeResult(r, 0);
    Backoff();
    return false;
  }
  // pause_ stays as it is: a port that opens while the printer keeps silent goes on backing off
  // until Answered.
  open_ = true;
  // A name the library maps ("COM1") is no path here: then there is nothing to compare.
  known_ = stat(path_.c_str(), &named) == 0;
  device_ = named.st_rdev;
  inode_ = named.st_ino;
  return true;
}

void ReopeningPort::Lost() {
  Close();
  Backoff();
}

void ReopeningPort::Answered() {
  pause_ = std::chrono::milliseconds(0);
}

bool ReopeningPort::SameDevice() const {
  if (!known_) return true;
  struct stat named {};
  if (stat(path_.c_str(), &named) != 0) return false;
  return named.st_rdev == device_ && named.st_ino == inode_;
}

std::chrono::milliseconds ReopeningPort::UntilNextAttempt() const {
  if (open_) return std::chrono::milliseconds(0);
  const auto left = nextAttempt_ - Clock::now();
  // An attempt already overdue leaves a negative difference, raised to zero here.
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

}  // namespace paragon::agent
