// What the printer tells of a document it has just printed, read from its status request and
// its clock, so that a point-of-sale program can record which fiscal receipt belongs to its sale.
//
//   receipt: {"receipt_number": 8, "printed_at": "2024-05-23T14:30:01", "total": "12.34",
//             "change": "7.66", "vat_totals": {"A": "10.00", "B": "2.34"}}
//   daily report: {"printed_at": ..., "day_totals": {"A": ...}, "day_total": "...", "drawer": ...}
//   cash in/out: {"printed_at": ..., "amount": "100.00", "drawer": "169.50"}
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "receipt.h"
#include "status.h"

namespace paragon::tools {

// The printer's clock as ISO 8601 without a zone ("2024-05-23T14:30:01": the printer keeps
// local time). Throws Failure when it cannot be read.
std::string ReadPrinterClock();

// `before` was read just before the receipt began; reads the status and the clock now. The
// number is the printer's last receipt, the totals are what the printer booked by letter (the
// growth of its day's totals), the change is the cash handed over beyond what was due in cash.
// Throws Failure when the printer cannot be read. `read`, when given, gets the status read now,
// also when the clock then cannot be read.
nlohmann::ordered_json ReadReceiptResult(const FiscalStatus& before, const Receipt& receipt,
                                         std::optional<FiscalStatus>* read = nullptr);

// `before` was read just before the report: the day it closed.
nlohmann::ordered_json ReadDailyReportResult(const FiscalStatus& before);

// amount: the decimal the movement was sent with.
nlohmann::ordered_json ReadCashResult(const std::string& amount);

// The words of a receipt's result: "receipt 8, total 12.34, change 7.66".
std::string ReceiptResultLine(const nlohmann::ordered_json& result);

}  // namespace paragon::tools
