// How a receipt ends: what the money rules settle (receipt_money.h) and the paper prints
// (documents.h), apart from both so that neither needs the other to name it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vprinter/command_set.h"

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

}  // namespace vprinter
