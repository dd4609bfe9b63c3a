// Waiting in a test for something to happen, never for a fixed time: a condition polled until it
// holds or a deadline passes, generous enough for a machine busy with other builds.
#pragma once

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <thread>

namespace paragon::testing {

inline constexpr std::chrono::milliseconds kTestDeadline{60000};

// True once `condition()` held; false when the deadline passed first.
template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds deadline = kTestDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// This process's descriptor of the terminal at `path` (the one the library opened), or -1.
inline int DescriptorOf(const std::string& path) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == path) found = std::stoi(entry->d_name);
  }
  closedir(dir);
  return found;
}

// Bytes that arrived at the terminal behind `fd` and have not been read.
inline int UnreadBytes(int fd) {
  int n = -1;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// True while the process waits in poll(2), where the serial line waits for the device.
inline bool WaitsInPoll(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return (syscall >> number) && (number == 7 /* poll */ || number == 271 /* ppoll */);
}

}  // namespace paragon::testing
