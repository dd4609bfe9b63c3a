// Configuration commands: clock "$c", VAT rates "$p", receipt header "$f", display "$d", paper
// feed "#l", error mode "#e", send mode "#a", operator login "#p" and logout "#q", and the
// cashier report "#j".
#pragma once

#include <cstdint>

#include "commands/command.h"
#include "paragon/paragon.h"
#include "protocol/link.h"

namespace paragon::commands {

int SetClock(Link& link, const ClockArgs* args);
int SetVatRates(Link& link, const PtuArgs* args);
int SetHeader(Link& link, const char* header, const char* shortId, const char* longId);
int Display(Link& link, int32_t mode, const char* text);
int Feed(Link& link, int32_t lines);
int ErrorMode(Link& link, int32_t mode);
int SendMode(Link& link, int32_t mode);
// Both set the record's `leading` byte to 0 first.
int Login(Link& link, LoginArgs* args);
int Logout(Link& link, LoginArgs* args);
int CashierReport(Link& link);

// The one byte of the send mode "#a", 0 or 1; the convenience layer's "#x" takes it too.
inline constexpr ParamDesc kSendModeTable[] = {Byte(0, 1)};

}  // namespace paragon::commands
