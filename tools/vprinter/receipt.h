// The rules of a receipt's money: discounts and surcharges, what is due, whether the payments
// cover it, and booking a closed or cancelled receipt into the day.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands.h"

namespace vprinter {

// How a receipt ends, as the end command gave it.
struct ReceiptEnd {
  std::string code;                     // terminal/cashier code (Mazovia)
  std::string cashierId, cashierName;   // the cashier's short and long ids ("$y"; Mazovia)
  std::vector<std::string> lines;       // extra lines printed under the receipt (Mazovia)
  int64_t total = 0;                    // the sales total the command named
  int64_t adjustment = 0;               // receipt discount (negative) or surcharge (positive)
  int64_t deposits = 0;                 // deposits taken minus returned, settled with the receipt
  std::vector<Deposit> depositEntries;  // those the end itself carries ("$y" groups)
  int64_t cash = -1;                    // cash handed over; -1: exactly what is due
  std::vector<Payment> forms;           // other payment forms
  // Filled by Settle.
  int64_t due = 0, change = 0;
};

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
