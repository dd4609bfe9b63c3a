// The receipt commands behind the exports that the convenience layer calls with its own records.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"

namespace paragon::commands {

// Long "$h". Sets the extra line pointers beyond extraLineCount to null in the caller's record.
int TrsHdrExt(HeaderExtArgs* args);
// "$l". With discountKind 0 the discount is "0" when zeroDiscount is set, else left out.
int TrsLine(const SaleLineArgs* args, bool zeroDiscount);
// "$d" with operation 6, 7, 10 or 11.
int TrsDeposit(uint8_t operation, const DepositArgs* args);
// "$e" with up to three extra lines; the lines beyond lineCount become null in the caller's
// record.
int TrsExitExt(ExitExtArgs* args);
// "$e" with all fields; the lines beyond lineCount and, with discountKind 0, the discount become
// absent (null in the caller's record).
int TrsExitFull(ExitArgs* args);

}  // namespace paragon::commands
