// Exported report and cash commands.
#include "commands/report.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using namespace paragon::commands;

// Connects each exported name to a command function and puts the shared link from Lib() in front
// of the caller's arguments. The argument list refers to the parameters by name, so the two lists
// must be changed together. LBINCCSH and LBDECCSH both run CashMove with the same record type;
// only the text "#i" or "#d" tells them apart.
PARAGON_DEFINE_TWINS(ResultCode, LBDAYREP, (const DayRepArgs* args), DayReport, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBFSKREP_D, (const FskRepDateArgs* args), FiscalReportByDates,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBFSKREP_R, (const FskRepNumArgs* args), FiscalReportByRecords,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBCSHREP, (const CashRepArgs* args), CashReport,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBCSHREP2, (const CashRep2Args* args), CashReport2,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBCSHSTS, (const char* shortId, const char* longId), CashStatus,
                     (Lib().link, shortId, longId))
PARAGON_DEFINE_TWINS(ResultCode, LBINCCSH, (const CashMoveArgs* args), CashMove,
                     (Lib().link, "#i", args))
PARAGON_DEFINE_TWINS(ResultCode, LBDECCSH, (const CashMoveArgs* args), CashMove,
                     (Lib().link, "#d", args))
