// Exported configuration commands.
#include "commands/config.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using namespace paragon::commands;

namespace {
// Ties each exported configuration name to one command function, passing the process-wide link
// first and then the caller's arguments as they came. The bodies run under Guard, so a call from
// the timeout dialog callback returns PARAGON_ERR_ARGUMENT before the command is reached. The
// shared form calls its body without arguments, so this adapter supplies the link.
int CashierReportOnLink() {
  return CashierReport(Lib().link);
}
}  // namespace

// LBSETCK and p_LBSETCK both evaluate SetClock(Lib().link, args); args is not checked for null
// here.
PARAGON_DEFINE_TWINS(ResultCode, LBSETCK, (const ClockArgs* args), SetClock, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBSETPTU, (const PtuArgs* args), SetVatRates, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBSETHDR,
                     (const char* header, const char* shortId, const char* longId), SetHeader,
                     (Lib().link, header, shortId, longId))
PARAGON_DEFINE_TWINS(ResultCode, LBDSP, (int32_t mode, const char* text), Display,
                     (Lib().link, mode, text))
PARAGON_DEFINE_TWINS(ResultCode, LBFEED, (int32_t lines), Feed, (Lib().link, lines))
PARAGON_DEFINE_TWINS(ResultCode, LBSERM, (int32_t mode), ErrorMode, (Lib().link, mode))
PARAGON_DEFINE_TWINS(ResultCode, LBLOGIN, (LoginArgs * args), Login, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBLOGOUT, (LoginArgs * args), Logout, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBSNDMD, (int32_t mode), SendMode, (Lib().link, mode))
PARAGON_DEFINE_SHARED(ResultCode, LBCASREP, CashierReportOnLink)
