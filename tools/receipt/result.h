// What the printer tells of a document it has just printed, so that a point-of-sale program can
// record which fiscal receipt belongs to its sale (the engine reads it; engine.h):
//
//   receipt: {"receipt_number": 8, "printed_at": "2024-05-23T14:30:01", "total": "12.34",
//             "change": "7.66", "vat_totals": {"A": "10.00", "B": "2.34"}}
//   daily report: {"printed_at": ..., "day_totals": {"A": ...}, "day_total": "...", "drawer": ...}
//   cash in/out: {"printed_at": ..., "amount": "100.00", "drawer": "169.50"}
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace paragon::tools {

// The printer's clock as ISO 8601 without a zone ("2024-05-23T14:30:01": the printer keeps
// local time). Throws Failure when it cannot be read.
std::string ReadPrinterClock();

// The words of a receipt's result: "receipt 8, total 12.34, change 7.66".
std::string ReceiptResultLine(const nlohmann::ordered_json& result);

}  // namespace paragon::tools
