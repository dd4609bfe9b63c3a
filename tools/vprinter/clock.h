// The printer's real-time clock: a civil date and time that runs on from the moment it was set,
// measured by the caller's millisecond time.
#pragma once

#include <cstdint>
#include <string>

namespace vprinter {

struct DateTime {
  int year = 2000;  // full year
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidDateTime(const DateTime& t);
// Seconds since 2000-01-01 00:00:00 (may be negative for earlier times).
int64_t ToSeconds(const DateTime& t);
DateTime FromSeconds(int64_t seconds);
// Days since 2000-01-01 for comparing dates.
int64_t DayNumber(int year, int month, int day);

// "2008-05-23 14:30"
std::string FormatDateTime(const DateTime& t);
std::string FormatDate(const DateTime& t);
// Parses "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DDTHH:MM:SS").
bool ParseDateTime(const std::string& text, DateTime* out);
// The host's local time.
DateTime LocalNow();

class Rtc {
 public:
  void Set(const DateTime& t, uint64_t nowMs) {
    base_ = ToSeconds(t);
    setAtMs_ = nowMs;
  }
  DateTime At(uint64_t nowMs) const {
    return FromSeconds(base_ + int64_t((nowMs - setAtMs_) / 1000));
  }

 private:
  int64_t base_ = 0;
  uint64_t setAtMs_ = 0;
};

}  // namespace vprinter
