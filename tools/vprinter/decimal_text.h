// Decimal texts as the printer reads them: amounts in hundredths, quantities and prices with
// more fraction digits, and the exact product check of a sale line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vprinter {

// A non-negative decimal: units / 10^scale.
struct Decimal {
  int64_t units = 0;
  int scale = 0;
};

// Digits with at most one point, nothing else; at most 18 digits. "5." and ".5" are allowed.
std::optional<Decimal> ParseDecimal(std::string_view text);

// An amount: at most two fraction digits that matter (trailing zeros beyond them are tolerated).
std::optional<int64_t> ParseHundredths(std::string_view text);

// The value rounded half up to hundredths.
int64_t RoundToHundredths(const Decimal& d);

// quantity x price rounded half up to hundredths; nullopt on overflow.
std::optional<int64_t> ProductHundredths(const Decimal& quantity, const Decimal& price);

// True when the decimal is exactly a whole number of hundredths.
bool IsWholeHundredths(const Decimal& d);

// 1250 -> "12.50", -5 -> "-0.05".
std::string FormatHundredths(int64_t hundredths);

// The decimal as written, without needless trailing zeros ("1.500" -> "1.5", "2.0" -> "2").
std::string FormatDecimal(const Decimal& d);

// part * percentHundredths / 10000, rounded half up (a percent given in hundredths: 2200 = 22%).
int64_t PercentOf(int64_t hundredths, int64_t percentHundredths);

// The tax contained in a gross value at a rate: gross * rate / (100% + rate), rounded half up.
int64_t TaxIncluded(int64_t gross, int64_t rateHundredths);

}  // namespace vprinter
