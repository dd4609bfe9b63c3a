/*
 * Turns civil dates into day and second counts from the start of 2000 and back, so that clock
 * times can be compared and advanced as plain integers. Both directions go through days since
 * 1970, shifted by kEpoch2000. The conversions do not check their input; callers validate a date
 * first, as ParseDateTime does.
 */
#include "vprinter/clock.h"

#include <cstdio>
#include <ctime>

namespace vprinter {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (the well-known era algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 2000-01-01, y becomes 1999, era 4, yoe 399, doy 306 and doe 146037, giving day 10957.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil; the year goes up again for January and February.
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*m <= 2));
}

const int64_t kEpoch2000 = DaysFromCivil(2000, 1, 1);

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsValidDateTime(const DateTime& t) {
  return IsValidDate(t.year, t.month, t.day) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
         t.minute < 60 && t.second >= 0 && t.second < 60;
}

int64_t DayNumber(int year, int month, int day) {
  return DaysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch2000;
}

int64_t ToSeconds(const DateTime& t) {
  return DayNumber(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

DateTime FromSeconds(int64_t s) {
  int64_t days = s / 86400, rest = s % 86400;
  // Division truncates towards zero, so times before 2000 need a borrow: -1 gives day 0 and rest
  // -1, corrected to day -1 and 86399, which is 1999-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  DateTime t;
  CivilFromDays(days + kEpoch2000, &t.year, &t.month, &t.day);
  t.hour = int(rest / 3600);
  t.minute = int(rest / 60 % 60);
  t.second = int(rest % 60);
  return t;
}

std::string FormatDateTime(const DateTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return buf;
}

std::string FormatDate(const DateTime& t) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

bool ParseDateTime(const std::string& text, DateTime* out) {
  DateTime t;
  char sep = 0;
  int used = 0;
  // %n is not counted among the seven conversions; comparing it with the size refuses trailing
  // text. The widths are maxima, so "2008-5-3 9:05:00" also passes. On failure *out stays
  // untouched.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.year, &t.month, &t.day, &sep,
                  &t.hour, &t.minute, &t.second, &used) != 7 ||
      size_t(used) != text.size() || (sep != ' ' && sep != 'T') || !IsValidDateTime(t)) {
    return false;
  }
  *out = t;
  return true;
}

DateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace vprinter
