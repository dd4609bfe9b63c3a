// Exported functions of the second command family.
#include "commands/second.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
namespace second = paragon::commands::second;

namespace {
// Exports the second command family by passing the shared link from Lib() and the caller's
// arguments to functions in the second namespace. Most records travel as untyped pointers, so the
// compiler cannot check that a caller passes the right one. Logout and exit have no caller
// arguments; small functions supply the link for them, because PARAGON_DEFINE_SHARED is given a
// function name and no argument list.
int LogoutOnLink() {
  return second::Logout(Lib().link);
}
int ExitOnLink() {
  return second::Exit(Lib().link);
}
}  // namespace

// The second:: prefix is required, since the file declares only an alias for that namespace and no
// using directive for it. Further down, I_RECGET takes the address of the caller's record, but
// I_Get_Message takes the address of a pointer.
PARAGON_DEFINE_TWINS(ResultCode, I_LOGIN, (const void* record), second::Login, (Lib().link, record))
PARAGON_DEFINE_SHARED(ResultCode, I_LOGOUT, LogoutOnLink)
PARAGON_DEFINE_TWINS(ResultCode, I_SETOPT, (const void* record), second::SetOption,
                     (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_SETVAT, (const void* record), second::SetVat,
                     (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_TRSHDR, (const void* record), second::Header,
                     (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_TRSLNE, (const void* record), second::Line, (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_S_TRSITEM, (const void* record), second::Item,
                     (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_S_TRSDSC, (const void* record), second::Discount,
                     (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_TRSEND, (const void* record), second::End, (Lib().link, record))
PARAGON_DEFINE_SHARED(ResultCode, I_TRSEXIT, ExitOnLink)
PARAGON_DEFINE_TWINS(ResultCode, I_RECADD, (const void* record), second::AddRecord,
                     (Lib().link, record))
PARAGON_DEFINE_TWINS(ResultCode, I_RECGET, (int32_t kind, int32_t number, void* out),
                     second::GetRecord, (Lib().link, kind, number, out))
PARAGON_DEFINE_TWINS(ResultCode, I_GETSTS, (void* out), second::Status, (Lib().link, out))
PARAGON_DEFINE_TWINS(ResultCode, I_GETTOT, (int32_t formatFlag, void* out), second::Totals,
                     (Lib().link, formatFlag, out))
PARAGON_DEFINE_TWINS(ResultCode, I_Get_Message, (int32_t formatFlag, uint8_t* kind, void** record),
                     second::GetMessage,
                     (Lib().link, Lib().secondMessages, formatFlag, kind, record))
