// The rules of a receipt's money: discounts and surcharges, what is due, whether the payments
// cover it, and booking a closed or cancelled receipt into the day.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vprinter/command_set.h"
#include "vprinter/receipt_end.h"

namespace vprinter {

// The signed change of `value` by a discount of a kind: 1 amount off, 2 percent off, 3 amount
// added, 4 percent added (percent given in hundredths, 10.00 = 10%). nullopt when the kind is
// unknown or the result would be negative.
std::optional<int64_t> Adjustment(int kind, int64_t value, int64_t amount);

// Works out what is due and the change. The error number when the payments fall short of what is
// due or the change would have to come from something other than cash.
std::optional<int> Settle(ReceiptEnd& end, int shortfallError);

// Books the open receipt into the day, prints it and closes it.
void CloseReceipt(Context& ctx, const ReceiptEnd& end);
// Prints the open receipt as cancelled and closes it.
void CancelReceipt(Context& ctx);

}  // namespace vprinter
