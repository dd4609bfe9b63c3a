// Amounts and quantities as whole numbers of their smallest unit (hundredths of a zloty,
// thousandths of a piece), so that a receipt's sums are exact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paragon::tools {

// "12.50" with 2 decimals gives 1250. Digits with at most one point and at most `decimals`
// digits after it; no sign, no exponent, no blanks. Anything else gives nothing.
std::optional<int64_t> ParseDecimal(std::string_view text, int decimals);

// The same with a leading minus allowed: for what the printer reports, which may be below 0 (a
// letter's day total after a receipt discount whose share took it past 0), never for input.
std::optional<int64_t> ParseSignedDecimal(std::string_view text, int decimals);

// 1250 with 2 decimals gives "12.50", -1 gives "-0.01"; the decimals are always written.
std::string FormatDecimal(int64_t units, int decimals);

}  // namespace paragon::tools
