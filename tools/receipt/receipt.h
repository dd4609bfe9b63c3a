// A receipt as a point-of-sale program describes it in JSON (parsed in receipt_json.h, the one
// place for every tool that prints receipts). The format (see docs/receipt-format.md):
//
//   {"lines": [{"name": "Chleb", "quantity": "2", "price": "4.50", "vat": "B",
//               "discount": {"percent": "10"}}, ...],
//    "discount": {"amount": "1.00"},
//    "deposits": [{"number": "B1", "quantity": "2 szt.", "amount": "1.00"}],
//    "cashier": {"number": "7", "name": "Anna Nowak"}, "code": "K1",
//    "footer": ["Dziękujemy"],
//    "cash": "20.00",
//    "payments": [{"form": 2, "name": "Karta", "amount": "5.00"}]}
//
// Amounts and quantities are JSON strings holding decimals ("12.50"), so no binary fraction
// ever rounds them. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "receipt/printer_text.h"

namespace paragon::tools {

// A discount or a mark-up, of a sale line or of the whole receipt. The kinds are the printer's
// own numbers for them.
struct Adjustment {
  enum Kind : uint8_t {
    kNone = 0,
    kAmountOff = 1,
    kPercentOff = 2,
    kAmountAdded = 3,
    kPercentAdded = 4
  };
  Kind kind = kNone;
  int64_t value = 0;  // hundredths: of the currency, or of a percent (10.00 % is 1000)
};

// A text besides the names: as given and as the printer takes it (CheckReceipt).
struct ReceiptText {
  std::string given;  // UTF-8
  PrinterText printed;
};

struct SaleLine {
  std::string name;     // UTF-8, as given
  PrinterText printed;  // the name as the printer takes it (CheckReceipt)
  int64_t quantity;     // thousandths
  int64_t price;        // hundredths
  char vat;             // 'A'-'G'
  Adjustment adjustment;
};

// A payment form other than cash: the printer's form type (1-5), its name and the amount.
struct Payment {
  int form;
  std::string name;     // UTF-8, as given
  PrinterText printed;  // the name as the printer takes it (CheckReceipt)
  int64_t amount;       // hundredths
};

// A deposit settled with the receipt: taken for packaging sold, or paid back for packaging
// returned.
struct Deposit {
  bool returned = false;
  ReceiptText number;    // may be empty
  ReceiptText quantity;  // any text, e.g. "2 szt."; may be empty
  int64_t amount;        // hundredths
};

struct Receipt {
  std::vector<SaleLine> lines;
  std::optional<int64_t> cash;  // handed over in cash; absent: the rest is paid exactly in cash
  std::vector<Payment> payments;
  Adjustment adjustment;  // on the whole receipt, after the lines' own
  std::vector<Deposit> deposits;
  // The cashier's short and long ids; present: both are sent, either may be empty.
  std::optional<std::pair<ReceiptText, ReceiptText>> cashier;
  ReceiptText code;                 // the terminal's or cashier's code at the end
  std::vector<ReceiptText> footer;  // extra lines printed under the receipt
};

// The receipt's texts as the paper shows them, after the conversion to the printer's characters:
// {"lines": [...], "payments": [...]}, and "footer", "cashier", "deposits", "code" where given.
nlohmann::ordered_json PrintedTexts(const Receipt& receipt);

// Quantity times price, rounded half up to the grosz, as the printer checks it.
int64_t Gross(const SaleLine& line);
// The signed change an adjustment makes to a value: a percent is rounded half up to the grosz.
int64_t Change(const Adjustment& adjustment, int64_t value);
// A line's value: its gross value with its own discount or mark-up.
int64_t Value(const SaleLine& line);
// The sum of the lines' values: the total the receipt's end names.
int64_t Total(const Receipt& receipt);
// What the day's sales grow by: the total with the receipt's discount or mark-up.
int64_t Sales(const Receipt& receipt);
int64_t DepositBalance(const Receipt& receipt);  // taken minus returned
// What the customer pays: the sales and the deposits.
int64_t Due(const Receipt& receipt);
int64_t NonCash(const Receipt& receipt);  // the sum of the payment forms
// Whether the receipt needs the extended end: payment forms, or anything of the end besides cash.
bool NeedsExtendedEnd(const Receipt& receipt);
// What the receipt adds to the day's totals of the letters A-G, in hundredths. The receipt's
// discount or mark-up is shared among the letters as the printer shares it: each letter's part in
// proportion to its value, cut toward zero, the rest to the last letter sold.
std::vector<int64_t> TotalsByLetter(const Receipt& receipt);

}  // namespace paragon::tools
