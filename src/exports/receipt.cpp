// Exported receipt commands.
#include "commands/receipt.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using namespace paragon::commands;

namespace {
// Exports the receipt commands over the shared link, with each call guarded against exceptions and
// the timeout dialog callback. Most names get a C and a stdcall body, while O_LBTREXIT takes no
// arguments and is one entry point with two names. This adapter gives it the link.
int ExitOldOnLink() {
  return ExitOld(Lib().link);
}
}  // namespace

PARAGON_DEFINE_TWINS(ResultCode, LBTRSHDR, (int32_t lineCount), ShortHeader,
                     (Lib().link, lineCount))
PARAGON_DEFINE_TWINS(ResultCode, LBTRSLN, (const SaleLineArgs* args), SaleLine, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, O_LBTRSLN, (const SaleLineArgs* args), SaleLineOld,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEP_P, (const DepositArgs* args), DepositP, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEPSTR_P, (const DepositArgs* args), DepositStrP,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEP_M, (const DepositArgs* args), DepositM, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEPSTR_M, (const DepositArgs* args), DepositStrM,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBTREXITCAN, (const char* shortId, const char* longId), Cancel,
                     (Lib().link, shortId, longId))
PARAGON_EXPORT ResultCode PARAGON_CDECL LBTREXIT(ExitArgs* args) {
  // Has the C convention only. The record is not const, so Exit may write to it.
  return exports::Guard(exports::kResultCodeFailures, [&] { return Exit(Lib().link, args); });
}
// Also C convention only, but its record is const.
PARAGON_EXPORT ResultCode PARAGON_CDECL LBTREXIT_A(const ExitShortArgs* args) {
  return exports::Guard(exports::kResultCodeFailures, [&] { return ExitShort(Lib().link, args); });
}
PARAGON_DEFINE_SHARED(ResultCode, O_LBTREXIT, ExitOldOnLink)
