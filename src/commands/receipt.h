// Receipt commands: the header "$h", sale lines "$l", deposits "$d" and the plain transaction
// ends "$e". The Trs functions are also what the convenience layer calls with its own records.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/link.h"

namespace paragon::commands {

// Short "$h": the number of lines.
int ShortHeader(Link& link, int32_t lineCount);
// "$l"; without a discount the discount goes out as "0" (SaleLine) or is left out (SaleLineOld).
int SaleLine(Link& link, const SaleLineArgs* args);
int SaleLineOld(Link& link, const SaleLineArgs* args);
// "$d" with operation 6 (DepositP), 7 (DepositStrP), 10 (DepositM) or 11 (DepositStrM).
int DepositP(Link& link, const DepositArgs* args);
int DepositStrP(Link& link, const DepositArgs* args);
int DepositM(Link& link, const DepositArgs* args);
int DepositStrM(Link& link, const DepositArgs* args);
// "$e" cancelling the receipt.
int Cancel(Link& link, const char* shortId, const char* longId);
// "$e" with all fields: unused lines are sent as empty fields, no discount as "0" (both written
// into the caller's record).
int Exit(Link& link, ExitArgs* args);
int ExitShort(Link& link, const ExitShortArgs* args);
int ExitOld(Link& link);

// Long "$h". Sets the extra line pointers beyond extraLineCount to null in the caller's record.
int TrsHdrExt(Link& link, HeaderExtArgs* args);
// "$l". With discountKind 0 the discount is "0" when zeroDiscount is set, else left out.
int TrsLine(Link& link, const SaleLineArgs* args, bool zeroDiscount);
// "$d" with operation 6, 7, 10 or 11.
int TrsDeposit(Link& link, uint8_t operation, const DepositArgs* args);
// "$e" with up to three extra lines; the lines beyond lineCount become null in the caller's
// record.
int TrsExitExt(Link& link, ExitExtArgs* args);
// "$e" with all fields; the lines beyond lineCount and, with discountKind 0, the discount become
// absent (null in the caller's record).
int TrsExitFull(Link& link, ExitArgs* args);

}  // namespace paragon::commands
