/*
 * Converts between decimal text and whole units in integer arithmetic alone; in both directions a
 * minus is taken off first and the rest handled as an unsigned value.
 */
#include "receipt/decimal.h"

namespace paragon::tools {

namespace {
constexpr int64_t kLimit = INT64_C(1000000000000000);  // far beyond any till, far below overflow
}

std::optional<int64_t> ParseDecimal(std::string_view text, int decimals) {
  int64_t units = 0;
  int fraction = -1;  // digits seen after the point; -1 before it
  bool digits = false;
  for (char c : text) {
    // A second point fails this test and is refused below as a non-digit.
    if (c == '.' && fraction < 0) {
      fraction = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (fraction >= 0 && ++fraction > decimals) return std::nullopt;
    units = units * 10 + (c - '0');
    // Checked before the padding below: even 10^15 padded by three decimals is 10^18, which still
    // fits int64_t.
    if (units > kLimit) return std::nullopt;
    digits = true;
  }
  // Refuses "" and "."; "5." and ".5" pass.
  if (!digits) return std::nullopt;
  // Pads missing decimals: "12.5" with 2 arrives as 125, fraction 1, and becomes 1250.
  for (int i = fraction < 0 ? 0 : fraction; i < decimals; ++i) units *= 10;
  return units;
}

std::optional<int64_t> ParseSignedDecimal(std::string_view text, int decimals) {
  if (text.empty() || text[0] != '-') return ParseDecimal(text, decimals);
  const auto units = ParseDecimal(text.substr(1), decimals);
  if (!units) return std::nullopt;
  return -*units;
}

std::string FormatDecimal(int64_t units, int decimals) {
  // The sign written apart: the whole part of -0.01 is 0, which has none.
  if (units < 0) return "-" + FormatDecimal(-units, decimals);
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string whole = std::to_string(units / scale);
  if (decimals == 0) return whole;
  std::string part = std::to_string(units % scale);
  // Restores zeros lost by the remainder: 1205 gives "12" and "5", hence "12.05".
  return whole + "." + std::string(size_t(decimals) - part.size(), '0') + part;
}

}  // namespace paragon::tools
