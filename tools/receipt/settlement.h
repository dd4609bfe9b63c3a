// How the engine tells whether a receipt printed when the answer to it was lost: the printer's
// receipt counter and its day's totals by letter (A-G), read just before the receipt's first
// frame (the snapshot) and read again now. Cancelled receipts move the counter as well, so the
// totals tell a printed receipt from a cancelled one; anything that does not fit one receipt,
// this one, printed or cancelled, is unknown and left to the operator.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "receipt/check.h"
#include "receipt/status.h"

namespace paragon::tools {

// What the printer's state tells about receipts, from one reading of all three sources.
struct PrinterReading {
  int64_t counter = 0;          // the last receipt's number (printed or cancelled)
  std::vector<int64_t> totals;  // the day's totals by letter from A, hundredths
  bool receiptOpen = false;
  PrinterFacts facts;  // the rates and the generation, for the receipt's check
  PrinterState state;  // as it was read
  Health health;       // its judgement
};

// Throws Failure when the printer does not answer or answers nonsense.
PrinterReading ReadPrinter();

// The counter and the totals a receipt's outcome is later settled from.
struct Snapshot {
  int64_t counter = 0;
  std::vector<int64_t> totals;  // by letter from A, hundredths
};

Snapshot SnapshotOf(const PrinterReading& reading);
// {"receipt_counter": 7, "totals": {"A": "4.50", ...}}, and back (throws EngineError kInvalid).
nlohmann::ordered_json SnapshotJson(const Snapshot& snapshot);
Snapshot SnapshotFromJson(const nlohmann::json& snapshot);

enum class Verdict { kPrinted, kNotPrinted, kUnknown };

struct Settlement {
  Verdict verdict;
  std::string why;
};

// `now` is a reading with no receipt open; `receipt` the receipt's totals by letter.
Settlement Compare(const Snapshot& before, const PrinterReading& now,
                   const std::vector<int64_t>& receipt);

}  // namespace paragon::tools
