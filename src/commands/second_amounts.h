// Amounts of the second family's replies arrive as digits without their point; these put it
// back where the caller asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/response_frame.h"

namespace paragon::commands {

constexpr size_t kAmountDecimals = 2;
constexpr size_t kQuantityDecimals = 3;

// The digits with a point before the last `decimals` of them, zeros in front where they are
// fewer: 1234 -> 12.34, 5 -> 0.05 (two decimals); 1500 -> 1.500 (three). Empty stays empty.
std::string WithPoint(std::string_view digits, size_t decimals);

// Received field `index` rewritten by WithPoint in place, so that decoded pointers show it.
void PutPointBack(ResponseFrame& response, uint32_t index, size_t decimals);

}  // namespace paragon::commands
