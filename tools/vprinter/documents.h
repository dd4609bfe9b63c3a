// How each document looks on the paper roll.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "vprinter/command_set.h"
#include "vprinter/receipt_end.h"

namespace vprinter {

using Rows = std::vector<std::pair<std::string, std::string>>;  // UTF-8 label, value

void PrintReceipt(Context& ctx, const Receipt& r, const ReceiptEnd& end,
                  const std::array<int64_t, kLetters>& byLetter);
void PrintCancelled(Context& ctx, const Receipt& r);
void PrintDailyReport(Context& ctx, const FiscalRecord& record);
void PrintPeriodicReport(Context& ctx, const std::string& range,
                         const std::vector<const FiscalRecord*>& records);
// A non-fiscal document: title, then label/value rows, then free lines (all UTF-8).
void PrintNonFiscal(Context& ctx, const std::string& title, const Rows& rows,
                    const std::vector<std::string>& lines = {});
// The same in two steps, for a report whose lines come with several commands.
void OpenNonFiscal(Context& ctx, const std::string& title);
void CloseNonFiscal(Context& ctx, const Rows& rows);
// One line that is not a document of its own: the display, the drawer.
void PrintNote(Context& ctx, const std::string& text);

// A VAT letter's rate as printed: "22.00%", "ZW" for exempt.
std::string RateText(const VatRate& rate);

}  // namespace vprinter
