// Reports and cash movements: the bodies behind the exported LB functions, shared with the
// convenience layer, which fills the same records from plain arguments.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/link.h"

namespace paragon::commands {

int DayReport(Link& link, const DayRepArgs* args);                    // "#r"
int FiscalReportByDates(Link& link, const FskRepDateArgs* args);      // "#o"
int FiscalReportByRecords(Link& link, const FskRepNumArgs* args);     // "#o"
int CashReport(Link& link, const CashRepArgs* args);                  // "#k"
int CashReport2(Link& link, const CashRep2Args* args);                // "#m"
int CashStatus(Link& link, const char* shortId, const char* longId);  // "#t"

// Cash paid in ("#i") or taken out ("#d").
int CashMove(Link& link, const char* code, const CashMoveArgs* args);

// The goods-database report "#b". Modes 0, 1 and 4 read one reply byte, which only mode 1 passes
// on through `reply` (null allowed). Clears the pointers the mode does not send in the caller's
// record.
int DbRep(Link& link, DbRepArgs* args, uint8_t* reply);

}  // namespace paragon::commands
