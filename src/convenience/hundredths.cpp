#include <algorithm>
#include <cstring>
#include <limits>

#include "convenience/status.h"

namespace paragon::convenience {
namespace {

constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number at the start of `text` as "%d" reads it, held within the int range; 0 without
// digits.
int64_t LeadingNumber(const char* text) {
  while (IsBlank(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = std::min(value * 10 + (*text - '0'), kIntMax + 1);
  }
  return std::clamp(negative ? -value : value, kIntMin, kIntMax);
}

}  // namespace

int32_t TextToHundredths(const char* text) {
  if (!text) return 0;
  // The whole part stops at the point by itself.
  const char* point = std::strchr(text, '.');
  const int64_t whole = LeadingNumber(text);
  const int64_t fraction = point ? LeadingNumber(point + 1) : 0;
  return int32_t(std::clamp(whole * 100 + fraction, kIntMin, kIntMax));
}

}  // namespace paragon::convenience
