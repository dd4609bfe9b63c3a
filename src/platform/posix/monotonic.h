/*
 * Turns the system's monotonic clock into whole milliseconds, so wall-clock changes don't disturb
 * measured intervals.
 */
#pragma once

#include <time.h>

#include <cstdint>

namespace paragon::platform::native {
inline uint64_t MonotonicMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}
}  // namespace paragon::platform::native
