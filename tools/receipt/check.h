// The one check of a receipt against what the printer takes, made before anything is sent, so
// that no receipt is opened only to be refused half-way and cancelled. Every text is converted
// to the printer's bytes first (printer_text.h) and measured in them.
//
//   sale lines          1 to 80 (what the receipt's header can announce)
//   name                1 to 40 bytes
//   quantity            above 0, at most 99999.999
//   price               above 0, at most 999999.99 (six digits before the point)
//   line value          quantity x price, rounded half up: above 0, at most 999999.99
//   VAT letter          A-G, and defined at the printer (a rate of at most 100.00)
//   total               at most 9999999.99 (the end's amounts take ten characters)
//   cash                at most 9999999.99
//   payment forms       at most 8; form 1-5, name at most 16 bytes, amount at most 9999999.99
//   line discount or    an amount above 0 (the value left above 0, at most 999999.99), or a
//     mark-up           percent from 0.01 to 99.99 (half up to the grosz)
//   receipt discount    the same on the total; what it leaves above 0, at most 9999999.99
//     or mark-up
//   deposits            at most 16 (the end's frame stays far within the library's 2048 bytes);
//                       amount above 0, at most 9999999.99; number at most 4 bytes, quantity
//                       (a text) at most 10; what is due (sales and deposits) 0 to 9999999.99
//   cashier             number at most 8 bytes, name at most 32
//   code                at most 3 bytes
//   footer              at most 3 lines of at most 40 bytes
//   only on a printer of the newer generation: payment forms, line discounts and mark-ups, and
//   everything of the end above (the older one lacks the extended end)
//   no control characters in any text (NUL included); every text valid UTF-8
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "receipt/receipt.h"

namespace paragon::tools {

constexpr size_t kMaxLines = 80;
constexpr size_t kNameBytes = 40;
constexpr size_t kFormNameBytes = 16;
constexpr size_t kMaxForms = 8;
constexpr size_t kMaxDeposits = 16;
constexpr size_t kDepositNumberBytes = 4;
constexpr size_t kDepositQuantityBytes = 10;
constexpr size_t kCashierNumberBytes = 8;
constexpr size_t kCashierNameBytes = 32;
constexpr size_t kCodeBytes = 3;
constexpr size_t kMaxFooterLines = 3;
constexpr int64_t kMaxPercent = 9999;       // hundredths of a percent: two digits before the point
constexpr int64_t kMaxQuantity = 99999999;  // thousandths
constexpr int64_t kMaxLineAmount = 99999999;  // hundredths: six digits before the point
constexpr int64_t kMaxAmount = 999999999;     // hundredths: ten characters with the point

// Converts the receipt's texts (filling their `printed`) and checks every field against the
// limits above that do not depend on the printer. Throws EngineError (kInvalid) naming the field.
void CheckReceipt(Receipt& receipt);

// What the printer's last status tells about the receipts it takes.
struct PrinterFacts {
  std::vector<std::string> rates;  // by letter from A; empty: not defined
  bool newGeneration = true;
};

// From the status object the tools show (StateObject's "fiscal"); nothing when it lacks them.
std::optional<PrinterFacts> FactsFromStatus(const nlohmann::ordered_json& fiscal);

// The letters used are defined at this printer, and the end it needs is one it knows. Throws
// EngineError (kInvalid) naming the field.
void CheckAgainstPrinter(const Receipt& receipt, const PrinterFacts& facts);

}  // namespace paragon::tools
