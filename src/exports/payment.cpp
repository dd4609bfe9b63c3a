// Exported transaction ends, payment forms and card commands.
#include "commands/payment.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using namespace paragon::commands;

// Exports the transaction ends, the payment form and the card commands as C and stdcall pairs.
// Each pair passes the shared link and the caller's record pointer, unchecked here, to one command
// function under Guard.
PARAGON_DEFINE_TWINS(ResultCode, O_LBTRXEND, (const XEndArgs* args), XEnd, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBTRXEND1, (const XEnd1Args* args), XEnd1, (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBTRFORMPLAT, (const PaymentFormArgs* args), PaymentForm,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBTRSCARD, (const CardArgs* args), CardTransaction,
                     (Lib().link, args))
PARAGON_DEFINE_TWINS(ResultCode, LBSTOCARD, (const CardArgs* args), CardStore, (Lib().link, args))
