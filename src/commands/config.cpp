// Configuration commands: clock, VAT rates, receipt header, display, paper feed, error mode,
// operator login and logout, the mode switch and the cashier report.
#include <cstddef>
#include <cstdint>

#include "commands/caller_record.h"
#include "commands/command.h"
#include "commands/layout.h"
#include "exports/export.h"

namespace paragon::commands {
namespace {

#pragma pack(push, 1)
struct ByteRecord {
  uint8_t value;
};
struct ByteArray {  // a PT_BYTES or PT_AMOUNTS slot
  uint32_t count;
  const void* items;
};
struct PtuRecord {
  uint8_t rateCount;
  ByteArray date;
  ByteArray rates;
  const char* shortId;
  const char* longId;
};
struct HeaderRecord {
  uint8_t zero;
  const char* header;
  const char* shortId;
  const char* longId;
};
struct DisplayRecord {
  uint8_t mode;
  const char* text;
};
#pragma pack(pop)

constexpr ParamDesc kClock[] = {Byte(0, 99), Byte(1, 12), Byte(1, 31), Byte(0, 23),
                                Byte(0, 59), Byte(0, 59), Text(8),     Text(32)};
// The date bytes carry no limits of their own: the command checks them first, with its own codes.
constexpr ParamDesc kPtu[] = {Byte(1, 7), Bytes(), Amounts(6, 3, 2), Text(8), Text(32)};
constexpr ParamDesc kHeader[] = {Byte(), TextFF(210), Text(8), Text(32)};
constexpr ParamDesc kDisplay[] = {Byte(), Text()};
constexpr ParamDesc kFeed[] = {Byte(0, 20)};
constexpr ParamDesc kErrorMode[] = {Byte(0, 3)};
constexpr ParamDesc kLogin[] = {Byte(), Text(32), Text(8)};
constexpr ParamDesc kSendMode[] = {Byte(0, 1)};

// Each record holds exactly the slots its table walks.
static_assert(SlotBytes(kClock) == sizeof(ClockArgs));
static_assert(SlotBytes(kPtu) == sizeof(PtuRecord));
static_assert(SlotBytes(kHeader) == sizeof(HeaderRecord));
static_assert(SlotBytes(kDisplay) == sizeof(DisplayRecord));
static_assert(SlotBytes(kFeed) == sizeof(ByteRecord));
static_assert(SlotBytes(kLogin) == sizeof(LoginArgs));

// The date checks of "$p" have the form of a range error of the date item (position + 1).
constexpr int kBadYear = PARAM_ERR_RANGE | 1;
constexpr int kBadMonth = PARAM_ERR_RANGE | 2;
constexpr int kBadDay = PARAM_ERR_RANGE | 3;

int SetClock(const ClockArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(args->shortId, args->longId)) return kPairMismatch;
  return Run(kConfirmedWithChecksum, "$c", kClock, args, kCommandLimitMs);
}

int SetVatRates(const PtuArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(args->shortId, args->longId)) return kPairMismatch;
  if (args->hasDate) {
    if (args->year >= 100) return kBadYear;
    if (args->month == 0 || args->month > 12) return kBadMonth;
    if (args->day == 0 || args->day > 31) return kBadDay;
  }
  const uint8_t date[3] = {args->year, args->month, args->day};
  const PtuRecord record{args->rateCount,
                         {args->hasDate ? 3u : 0u, date},
                         {args->rateCount, args->rates},
                         args->shortId,
                         args->longId};
  return Run(kConfirmedWithChecksum, "$p", kPtu, &record, kCommandLimitMs);
}

int SetHeader(const char* header, const char* shortId, const char* longId) {
  if (OnlyOneOf(shortId, longId)) return kPairMismatch;
  const HeaderRecord record{0, header, shortId, longId};
  return Run(kConfirmedWithChecksum, "$f", kHeader, &record, kCommandLimitMs);
}

int Display(int32_t mode, const char* text) {
  const DisplayRecord record{uint8_t(mode), text};
  return Run(kConfirmed, "$d", kDisplay, &record, kCommandLimitMs);
}

// A command with one byte parameter; only the low byte of the int is sent.
int OneByte(const char* code, const ParamDesc (&table)[1], int32_t value) {
  const ByteRecord record{uint8_t(value)};
  return Run(kConfirmedWithChecksum, code, table, &record, kCommandLimitMs);
}

int Feed(int32_t lines) {
  return OneByte("#l", kFeed, lines);
}
int ErrorMode(int32_t mode) {
  return OneByte("#e", kErrorMode, mode);
}
int SendMode(int32_t mode) {
  return OneByte("#a", kSendMode, mode);
}

int LogInOrOut(const char* code, LoginArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  args->leading = 0;
  return Run(kConfirmedWithChecksum, code, kLogin, args, kCommandLimitMs);
}

int Login(LoginArgs* args) {
  return LogInOrOut("#p", args);
}
int Logout(LoginArgs* args) {
  return LogInOrOut("#q", args);
}

int CashierReport() {
  return RunBare(kConfirmedWithChecksum, "#j", kReportLimitMs);
}

}  // namespace
}  // namespace paragon::commands

using namespace paragon::commands;

PARAGON_DEFINE_TWINS(ResultCode, LBSETCK, (const ClockArgs* args), SetClock, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBSETPTU, (const PtuArgs* args), SetVatRates, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBSETHDR,
                     (const char* header, const char* shortId, const char* longId), SetHeader,
                     (header, shortId, longId))
PARAGON_DEFINE_TWINS(ResultCode, LBDSP, (int32_t mode, const char* text), Display, (mode, text))
PARAGON_DEFINE_TWINS(ResultCode, LBFEED, (int32_t lines), Feed, (lines))
PARAGON_DEFINE_TWINS(ResultCode, LBSERM, (int32_t mode), ErrorMode, (mode))
PARAGON_DEFINE_TWINS(ResultCode, LBLOGIN, (LoginArgs * args), Login, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBLOGOUT, (LoginArgs * args), Logout, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBSNDMD, (int32_t mode), SendMode, (mode))
PARAGON_DEFINE_SHARED(ResultCode, LBCASREP, CashierReport)

// Record layouts at any pointer width (the published 32-bit sizes are checked in
// exports/record_sizes.cpp).
static_assert(sizeof(ClockArgs) == 6 + 2 * sizeof(void*));
static_assert(sizeof(PtuArgs) == 5 + 3 * sizeof(void*));
static_assert(sizeof(LoginArgs) == 1 + 2 * sizeof(void*));
