// What the second family's device remembers: the operator, options and VAT rates, the open
// transaction, the totals by VAT letter, the record store and the outcome of the last command.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vprinter/alt_frame.h"

namespace vprinter {

// Its error numbers, by their meaning.
namespace second_err {
constexpr int kUnknownCommand = 1;
constexpr int kFields = 2;  // wrong number of fields, or a field with the wrong end
constexpr int kValue = 3;   // a value that is no number, out of range, or empty where needed
constexpr int kNoOperator = 4;
constexpr int kTransactionOpen = 5;  // not allowed while a transaction is open
constexpr int kNoTransaction = 6;
constexpr int kTotal = 7;    // the total is not what the lines and discounts make
constexpr int kPayment = 8;  // payments short of the total, or change beyond the cash
constexpr int kRecordKind = 9;
constexpr int kNoRecord = 10;
}  // namespace second_err

constexpr int kVatLetters = 7;

struct TransactionLine {
  int vat = 0;  // 0 for A
  int64_t article = 0;
  std::string name;      // as received
  int64_t quantity = 0;  // thousandths
  int64_t price = 0;     // hundredths
  int64_t value = 0;     // after the line's own discount
};

struct Transaction {
  std::string header;
  std::vector<TransactionLine> lines;
  int64_t discount = 0;  // on the whole, hundredths
  int64_t Sum() const;
  int64_t Due() const { return Sum() - discount; }
  // The amount due by VAT letter, the discount shared out in proportion.
  std::array<int64_t, kVatLetters> DueByVat() const;
};

struct SecondState {
  std::optional<std::string> op;  // the operator logged in
  std::map<int, int> options;
  std::array<std::optional<int64_t>, kVatLetters> rates{2300, 800, 500, 0};  // hundredths
  std::optional<Transaction> transaction;
  std::array<int64_t, kVatLetters> totals{};
  // By kind and number: the fields as received, ends included.
  std::map<std::pair<int, int64_t>, std::vector<AltField>> records;
  int transactions = 0, cancelled = 0, drawerOpened = 0, messagesSent = 0;
  int64_t linesSold = 0;
  int64_t cash = 0;          // in the drawer, hundredths
  uint8_t printerFlags = 0;  // the four DLE flag bits
  std::string serial = "VPI00054321";
  bool lastAccepted = true;
  int lastError = 0;

  // ENQ: bit 4 a transaction is open, bit 3 an operator is logged in, bit 2 the last command
  // was accepted.
  uint8_t EnqByte() const;
  uint8_t DleByte() const { return uint8_t(0x40 | (printerFlags & 0x0F)); }
};

}  // namespace vprinter
