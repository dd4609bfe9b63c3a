// Runs a piece of a test in a forked child, so that a call that never returns (or spins) fails
// the test after a deadline instead of hanging it, and the child's CPU time can be measured.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <type_traits>

namespace paragon::testing {

struct ChildOutcome {
  std::optional<int> value;  // what the body returned; empty when it missed the deadline
  double cpuSeconds = 0;     // user and system time of the whole child
  long waitedMs = 0;         // from the end of `whileWaiting` to the value (or the deadline)
};

// `body` runs in the child and returns an int. `whileWaiting` runs in the parent after the fork
// (for instance: play the device, then hang up); it may take the child's process id.
template <class Body, class Parent>
ChildOutcome RunInChild(int deadlineMs, Body&& body, Parent&& whileWaiting) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const int value = body();
    (void)!write(pipeFds[1], &value, sizeof value);
    _exit(0);
  }
  close(pipeFds[1]);
  if constexpr (std::is_invocable_v<Parent, pid_t>) {
    whileWaiting(child);
  } else {
    whileWaiting();
  }
  ChildOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  pollfd p{pipeFds[0], POLLIN, 0};
  int value = 0;
  if (poll(&p, 1, deadlineMs) > 0 && read(pipeFds[0], &value, sizeof value) == sizeof value) {
    outcome.value = value;
  } else {
    kill(child, SIGKILL);
  }
  outcome.waitedMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
  close(pipeFds[0]);
  rusage usage{};
  int status = 0;
  wait4(child, &status, 0, &usage);
  outcome.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return outcome;
}

}  // namespace paragon::testing
