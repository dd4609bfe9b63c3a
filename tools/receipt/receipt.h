// A receipt as a point-of-sale program describes it in JSON, parsed in this one place for every
// tool that prints receipts. The format (see tools/cli/README.md):
//
//   {"lines": [{"name": "Chleb", "quantity": "2", "price": "4.50", "vat": "B"}, ...],
//    "cash": "20.00",
//    "payments": [{"form": 2, "name": "Karta", "amount": "5.00"}]}
//
// Amounts and quantities are JSON strings holding decimals ("12.50"), so no binary fraction
// ever rounds them. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printer_text.h"

namespace paragon::tools {

struct SaleLine {
  std::string name;     // UTF-8, as given
  PrinterText printed;  // the name as the printer takes it (CheckReceipt)
  int64_t quantity;     // thousandths
  int64_t price;        // hundredths
  char vat;             // 'A'-'G'
};

// A payment form other than cash: the printer's form type (1-5), its name and the amount.
struct Payment {
  int form;
  std::string name;     // UTF-8, as given
  PrinterText printed;  // the name as the printer takes it (CheckReceipt)
  int64_t amount;       // hundredths
};

struct Receipt {
  std::vector<SaleLine> lines;
  std::optional<int64_t> cash;  // handed over in cash; absent: the rest is paid exactly in cash
  std::vector<Payment> payments;
};

// The description of what is wrong, with the place it was found ("lines[1].price: ...").
class ReceiptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parsed and checked against every limit that does not depend on the printer (check.h).
Receipt ParseReceipt(std::string_view json);

// A line's value: quantity times price, rounded half up to the grosz, as the printer checks it.
int64_t Gross(const SaleLine& line);
int64_t Total(const Receipt& receipt);
int64_t NonCash(const Receipt& receipt);  // the sum of the payment forms
// What the receipt adds to the day's totals of the letters A-G, in hundredths.
std::vector<int64_t> TotalsByLetter(const Receipt& receipt);

}  // namespace paragon::tools
