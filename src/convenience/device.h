// The device functions: paper, header, VAT rates, operator, clock, customer display,
// identification, error mode, and the three commands only this layer sends ("#w", "#z", "#x").
// Each fills one command from plain arguments and returns 1 when the printer carried it out,
// else 0; a null output gives 0 before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/link.h"

namespace paragon::convenience {

int32_t Feed(Link& link, int32_t lines);
int32_t SetHeader(Link& link, const char* header);
// One to seven rates in hundredths of a percent; another count gives 0 with nothing sent.
int32_t SetVatRates(Link& link, int32_t count, const uint32_t* rates);
int32_t LogIn(Link& link, const char* shortId, const char* longId);
int32_t LogOut(Link& link, const char* shortId, const char* longId);
int32_t SetClock(Link& link, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                 int32_t second);
// The printer's clock, each field widened; written only on success.
int32_t ReadClock(Link& link, uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hour,
                  uint16_t* minute, uint16_t* second);
int32_t Display(Link& link, int32_t mode, const char* text);
int32_t ClearDisplay(Link& link);
int32_t DisplayDeposit(Link& link, uint32_t amount);
// The device name and version texts, each with its zero, at most kReplyTextCapacity bytes;
// written only on success.
constexpr size_t kReplyTextCapacity = 1024;
int32_t Identify(Link& link, char* name, char* version);
int32_t SetErrorMode(Link& link, int32_t mode);
// Sets error mode *mode; the three outputs are always written: zeros, or, when the printer
// refused the mode, its error number and the refused command's code.
int32_t SetErrorModeWithDetails(Link& link, uint8_t* mode, char* command1, char* command2);

int32_t Packaging(Link& link, const char* text);  // "#w"
int32_t CashState(Link& link, uint32_t amount);   // "#z"
// "#x" on and off: 94 and 95, which its table refuses, so nothing is sent and the result is 0.
int32_t SwitchOn(Link& link);
int32_t SwitchOff(Link& link);

}  // namespace paragon::convenience
