// Everything the printer remembers: settings, the open receipt, the cash drawer, the day's
// totals, the fiscal memory and the outcome of the last command.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vprinter/clock.h"
#include "vprinter/decimal_text.h"

namespace vprinter {

enum class Generation { kNew, kOld };

constexpr int kLetters = 7;  // VAT letters A-G
// Rates are kept in hundredths of a percent. 100.00 marks the exempt letter; above it the letter
// is switched off.
constexpr int64_t kExemptRate = 10000;

struct VatRate {
  bool defined = false;
  int64_t rate = 0;
  bool Active() const { return defined && rate <= kExemptRate; }
};
using VatTable = std::array<VatRate, kLetters>;

// Index of an upper-case VAT letter, or -1.
inline int LetterIndex(char c) {
  return c >= 'A' && c < 'A' + kLetters ? c - 'A' : -1;
}

struct SaleLine {
  int number = 0;
  std::string name;  // Mazovia, as received
  Decimal quantity, price;
  char letter = 'A';
  int64_t gross = 0;
  int discountKind = 0;
  int64_t adjustment = 0;  // negative for a discount, positive for a surcharge
  int64_t Value() const { return gross + adjustment; }
};

struct Payment {
  int type = 0;  // 0 cash; 1-5 the other forms
  std::string name;
  int64_t amount = 0;
};

struct Deposit {
  int operation = 0;  // 6 taken, 7 taken (void), 10 returned, 11 returned (void)
  int64_t amount = 0;
  std::string number, quantity;
};

struct Receipt {
  int announced = 0;  // sale lines announced by the header; 0 = not announced
  std::vector<std::string> extraHeader;
  std::vector<SaleLine> lines;
  std::vector<Deposit> deposits;
  std::vector<Payment> payments;  // given on their own before the end
  int64_t SalesTotal() const;
  std::array<int64_t, kLetters> ByLetter() const;
  int64_t DepositBalance() const;  // taken minus returned
};

struct DayTotals {
  std::array<int64_t, kLetters> byLetter{};
  int receipts = 0, cancelled = 0;
  int64_t cashIn = 0, cashOut = 0, deposits = 0;
  int64_t Sum() const;
  bool Empty() const;
};

struct FiscalRecord {
  int number = 0;
  DateTime date;
  DayTotals totals;
  VatTable rates;
};

struct Operator {
  std::string name, id;  // Mazovia
};

struct PrinterState {
  Generation generation = Generation::kNew;
  Rtc clock;
  VatTable vat;
  std::string header;  // Mazovia; lines separated by CR or LF
  std::string display;
  int errorMode = 3;
  int modeSwitch = 0;     // "#a"
  int displayFlag = 0;    // "#x"
  std::string packaging;  // "#w"
  std::optional<Operator> op;
  std::optional<Receipt> receipt;
  int64_t cash = 0;  // in the drawer, hundredths
  int drawerOpened = 0;
  DayTotals day, lastReport;
  std::vector<FiscalRecord> fiscal;
  int receiptNumber = 0;              // of the last receipt printed
  std::map<std::string, char> goods;  // name (Mazovia) -> VAT letter
  bool dbReportOpen = false;
  DateTime statusDate;
  long statusValue = 0;
  bool fiscalMode = true;
  bool blocked = false;      // a blocking fault, shown in the status
  uint8_t printerFlags = 0;  // the three DLE flag bits
  std::string serial = "VPR00012345";
  bool lastAccepted = true;
  int lastError = 0;

  // The cash-register status byte (ENQ): bit 3 receipt open, bit 2 last command accepted,
  // bit 1 operator logged in.
  uint8_t EnqByte() const;
  uint8_t DleByte() const { return uint8_t(0x70 | (printerFlags & 7)); }
  // Number of rates the old status reply reports: the letters up to the last defined one.
  int DefinedRates() const;
};

// The state of a printer just switched on.
PrinterState PowerOnState(Generation generation, const DateTime& clock, uint64_t nowMs);

}  // namespace vprinter
