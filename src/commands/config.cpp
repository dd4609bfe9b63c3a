// Configuration commands: clock, VAT rates, receipt header, display, paper feed, error mode,
// operator login and logout, the mode switch and the cashier report.
#include "commands/config.h"

#include <cstddef>
#include <cstdint>

#include "commands/command.h"
#include "commands/layout.h"
#include "platform/caller_memory.h"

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

// A command with one byte parameter; only the low byte of the int is sent.
int OneByte(Link& link, const char* code, const ParamDesc (&table)[1], int32_t value) {
  const ByteRecord record{uint8_t(value)};
  return Run(link, kConfirmedWithChecksum, code, table, &record, kCommandLimitMs);
}

// The leading byte is sent as 0, and written back so into the caller's record.
int LogInOrOut(Link& link, const char* code, LoginArgs* args) {
  LoginArgs record;
  if (!caller::FetchWritable(args, &record)) return PARAM_ERR_ACCESS;
  record.leading = 0;
  caller::Put(args, record);
  return Run(link, kConfirmedWithChecksum, code, kLogin, &record, kCommandLimitMs);
}

}  // namespace

int SetClock(Link& link, const ClockArgs* args) {
  ClockArgs record;
  if (!caller::Fetch(args, &record)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(record.shortId, record.longId)) return PARAGON_ERR_PAIR;
  return Run(link, kConfirmedWithChecksum, "$c", kClock, &record, kCommandLimitMs);
}

int SetVatRates(Link& link, const PtuArgs* argsIn) {
  PtuArgs args;
  if (!caller::Fetch(argsIn, &args)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(args.shortId, args.longId)) return PARAGON_ERR_PAIR;
  if (args.hasDate) {
    if (args.year >= 100) return kBadYear;
    if (args.month == 0 || args.month > 12) return kBadMonth;
    if (args.day == 0 || args.day > 31) return kBadDay;
  }
  const uint8_t date[3] = {args.year, args.month, args.day};
  const PtuRecord record{args.rateCount,
                         {args.hasDate ? 3u : 0u, date},
                         {args.rateCount, args.rates},
                         args.shortId,
                         args.longId};
  return Run(link, kConfirmedWithChecksum, "$p", kPtu, &record, kCommandLimitMs);
}

int SetHeader(Link& link, const char* header, const char* shortId, const char* longId) {
  if (OnlyOneOf(shortId, longId)) return PARAGON_ERR_PAIR;
  const HeaderRecord record{0, header, shortId, longId};
  return Run(link, kConfirmedWithChecksum, "$f", kHeader, &record, kCommandLimitMs);
}

int Display(Link& link, int32_t mode, const char* text) {
  const DisplayRecord record{uint8_t(mode), text};
  return Run(link, kConfirmed, "$d", kDisplay, &record, kCommandLimitMs);
}

int Feed(Link& link, int32_t lines) {
  return OneByte(link, "#l", kFeed, lines);
}
int ErrorMode(Link& link, int32_t mode) {
  return OneByte(link, "#e", kErrorMode, mode);
}
int SendMode(Link& link, int32_t mode) {
  return OneByte(link, "#a", kSendModeTable, mode);
}

int Login(Link& link, LoginArgs* args) {
  return LogInOrOut(link, "#p", args);
}
int Logout(Link& link, LoginArgs* args) {
  return LogInOrOut(link, "#q", args);
}

int CashierReport(Link& link) {
  return RunBare(link, kConfirmedWithChecksum, "#j", kReportLimitMs);
}

}  // namespace paragon::commands

// Record layouts at any pointer width (the published 32-bit sizes are checked in
// exports/record_sizes.cpp).
static_assert(sizeof(ClockArgs) == 6 + 2 * sizeof(void*));
static_assert(sizeof(PtuArgs) == 5 + 3 * sizeof(void*));
static_assert(sizeof(LoginArgs) == 1 + 2 * sizeof(void*));
