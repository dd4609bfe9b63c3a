// Status and identification requests: the clock "#c", identification "#v", error number "#n",
// the article query "$g" and the status request "#s" in its forms. Each reply is decoded into
// the caller's record; a null output is refused with PARAGON_ERR_ARGUMENT.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/link.h"

namespace paragon::commands {

int Clock(Link& link, ClockReading* out);
int Identity(Link& link, IdentityReply* out);
int ErrorNumber(Link& link, char* out);
int DbQuery(Link& link, const char* name, int32_t vatLetter, DbQueryReply* out);
// "#s" with selector 23, 22, 24 and 27; the last one also passes on the reply number.
int Status(Link& link, StatusRecord* out);
int Status22(Link& link, StatusRecord* out);
int Status24(Link& link, StatusRecord24* out);
int Status27(Link& link, StatusRecord27* out, char* replyNumber);
// "#s" 25 with a date (writes the selector into the caller's record) and 26 with a number.
int StatusDate(Link& link, StatusDateArgs* args);
int StatusValue(Link& link, int32_t value);
// The older "#s": the reply's field count tells the number of VAT rates, stored in `variant`.
int OldStatus(Link& link, uint8_t* variant, OldStatusRecord* out);
// The older "#s" sent and its data reply received and split into link.response, not decoded. A
// resend asked for in the timeout dialog (PARAGON_ERR_RESEND) is left to the caller.
int RequestOldStatus(Link& link);

}  // namespace paragon::commands
