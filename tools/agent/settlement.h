// How the worker tells whether a receipt printed when the answer to it was lost: the printer's
// receipt counter and its day's totals by letter (A-G), read just before the receipt's first
// frame (the snapshot) and read again now. Cancelled receipts move the counter as well, so the
// totals tell a printed receipt from a cancelled one; anything that does not fit one receipt,
// this one, printed or cancelled, is unknown and left to the operator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"

namespace paragon::agent {

// What the fiscal status request tells about receipts.
struct PrinterReading {
  int64_t counter = 0;          // the last receipt's number (printed or cancelled)
  std::vector<int64_t> totals;  // the day's totals by letter from A, hundredths
  bool receiptOpen = false;
  tools::PrinterFacts facts;  // the rates and the generation, for the receipt's check
};

// Throws tools::Failure when the printer does not answer or answers nonsense.
PrinterReading ReadPrinter();

enum class Verdict { kPrinted, kNotPrinted, kUnknown };

struct Settlement {
  Verdict verdict;
  std::string why;
};

// `now` is a reading with no receipt open; `receipt` the receipt's totals by letter.
Settlement Compare(int64_t counterBefore, const std::vector<int64_t>& totalsBefore,
                   const PrinterReading& now, const std::vector<int64_t>& receipt);

}  // namespace paragon::agent
