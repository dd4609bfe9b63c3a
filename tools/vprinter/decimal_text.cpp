/*
 * Turns decimal texts into scaled integers and back, and does the amount arithmetic in integers so
 * that no binary fraction creeps in. Products and rounding pass through __int128 and come back as
 * int64_t hundredths.
 */
#include "vprinter/decimal_text.h"

#include <cstdio>

namespace vprinter {
namespace {

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Rounds a non-negative value / 10^shift half up.
__int128 RoundDown(__int128 value, int shift) {
  // With fewer than two fraction digits the value is scaled up, with nothing to round: "5" has
  // scale 0, so shift is -2 and 5 becomes 500.
  if (shift <= 0) {
    while (shift++ < 0) value *= 10;
    return value;
  }
  __int128 div = 1;
  for (int i = 0; i < shift; ++i) div *= 10;
  // Half the divisor added first makes the truncating division round half up: 1235 with shift 1
  // gives (1235 + 5) / 10 = 124. This holds only for values that are not negative.
  return (value + div / 2) / div;
}

}  // namespace

std::optional<Decimal> ParseDecimal(std::string_view text) {
  Decimal d;
  bool point = false;
  int digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    // Leading and trailing zeros count too. Eighteen digits stay below 10^18, so units cannot
    // overflow.
    if (++digits > 18) return std::nullopt;
    d.units = d.units * 10 + (c - '0');
    if (point) ++d.scale;
  }
  if (digits == 0) return std::nullopt;
  return d;
}

std::optional<int64_t> ParseHundredths(std::string_view text) {
  auto d = ParseDecimal(text);
  if (!d || !IsWholeHundredths(*d)) return std::nullopt;
  return RoundToHundredths(*d);
}

int64_t RoundToHundredths(const Decimal& d) {
  return static_cast<int64_t>(RoundDown(d.units, d.scale - 2));
}

std::optional<int64_t> ProductHundredths(const Decimal& quantity, const Decimal& price) {
  const __int128 product = static_cast<__int128>(quantity.units) * price.units;
  const __int128 rounded = RoundDown(product, quantity.scale + price.scale - 2);
  // Must come before the cast, which would silently cut the value down.
  if (rounded > INT64_MAX) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

bool IsWholeHundredths(const Decimal& d) {
  return d.scale <= 2 || d.units % Pow10(d.scale - 2) == 0;
}

std::string FormatHundredths(int64_t h) {
  const bool negative = h < 0;
  // Negated as unsigned, because -h overflows for INT64_MIN. The sign is printed apart, since -5 /
  // 100 is 0 and would lose it.
  const uint64_t v = negative ? uint64_t(0) - uint64_t(h) : uint64_t(h);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(v / 100), static_cast<unsigned long long>(v % 100));
  return buf;
}

std::string FormatDecimal(const Decimal& d) {
  int64_t units = d.units;
  int scale = d.scale;
  while (scale > 0 && units % 10 == 0) {
    units /= 10;
    --scale;
  }
  if (scale == 0) return std::to_string(units);
  const int64_t unit = Pow10(scale);
  char buf[48];
  // The fraction is padded to scale digits: units 105 with scale 2 prints "1.05", not "1.5".
  std::snprintf(buf, sizeof buf, "%lld.%0*lld", static_cast<long long>(units / unit), scale,
                static_cast<long long>(units % unit));
  return buf;
}

int64_t PercentOf(int64_t hundredths, int64_t percentHundredths) {
  const __int128 p = static_cast<__int128>(hundredths) * percentHundredths;
  // Negative values are rounded by magnitude, so a discount mirrors a surcharge: 5% of 1250 is
  // 62.5 and gives 63, of -1250 gives -63.
  return static_cast<int64_t>(p >= 0 ? (p + 5000) / 10000 : -((-p + 5000) / 10000));
}

int64_t TaxIncluded(int64_t gross, int64_t rateHundredths) {
  if (rateHundredths <= 0) return 0;
  const __int128 num = static_cast<__int128>(gross) * rateHundredths;
  const __int128 den = 10000 + rateHundredths;
  // Numerator and denominator are doubled so that the half stays whole even when den is odd. For
  // 100 at 2200: (440000 + 12200) / 24400 = 18.
  return static_cast<int64_t>((num * 2 + den) / (den * 2));
}

}  // namespace vprinter
