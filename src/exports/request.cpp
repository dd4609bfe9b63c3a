// Exported status and identification requests.
#include "commands/request.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using namespace paragon::commands;

// Forwards status and identification requests to the command functions, with the shared link from
// Lib() as first argument and the caller's values and pointers passed on as they are. The record
// type belongs to the request: LBFSTRQ and LBFSTRQ22 share StatusRecord, while LBFSTRQ24 and
// LBFSTRQ27 have layouts of their own. LBFSTRQ25 has a single non-const record, and LBFSTRQ26
// takes just a number, so its caller gets back only the result code.
PARAGON_DEFINE_TWINS(ResultCode, LBSENDCK, (ClockReading * out), Clock, (Lib().link, out))
PARAGON_DEFINE_TWINS(ResultCode, LBIDRQ, (IdentityReply * out), Identity, (Lib().link, out))
PARAGON_DEFINE_TWINS(ResultCode, LBERNRQ, (char* errorNumber), ErrorNumber,
                     (Lib().link, errorNumber))
PARAGON_DEFINE_TWINS(ResultCode, LBDBREPRS,
                     (const char* name, int32_t vatLetter, DbQueryReply* out), DbQuery,
                     (Lib().link, name, vatLetter, out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ, (StatusRecord * out), Status, (Lib().link, out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ22, (StatusRecord * out), Status22, (Lib().link, out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ24, (StatusRecord24 * out), Status24, (Lib().link, out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ27, (StatusRecord27 * out, char* replyNumber), Status27,
                     (Lib().link, out, replyNumber))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ25, (StatusDateArgs * args), StatusDate, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ26, (int32_t value), StatusValue, (Lib().link, value))
PARAGON_DEFINE_TWINS(ResultCode, O_LBFSTRQ, (uint8_t * variant, OldStatusRecord* out), OldStatus,
                     (Lib().link, variant, out))
