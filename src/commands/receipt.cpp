// Receipt transaction commands: header "$h", sale line "$l", deposit "$d" and the plain
// transaction ends "$e".
#include "commands/receipt.h"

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
struct SaleLineRecord {
  uint8_t lineNo;
  uint8_t discountKind;
  const char* name;
  AmountArg quantity;
  const char* vatLetter;  // the caller's letter as a one-character text
  AmountArg price;
  AmountArg gross;
  AmountArg discount;
};
struct DepositRecord {
  uint8_t operation;
  DepositArgs args;
};
struct CancelRecord {
  uint8_t accept;
  const char* shortId;
  const char* longId;
};
#pragma pack(pop)

constexpr ParamDesc kShortHeader[] = {Byte(0, 80)};
constexpr ParamDesc kLongHeader[] = {Byte(0, 48), Byte(0, 3), Text(40), Text(40), Text(40)};
constexpr ParamDesc kSaleLine[] = {Byte(),
                                   Byte(0, 4),
                                   Text(40),
                                   Amount(16, 10, 10, kEndsWithCr),
                                   Text(1, kEndsWithSlash),
                                   Amount(10, 6, 4),
                                   Amount(10, 6, 4),
                                   Amount(10, 8, 2)};
constexpr ParamDesc kDeposit[] = {Byte(), Amount(10, 8, 2), Text(4), Amount(16, 0, 0, kEndsWithCr)};
constexpr ParamDesc kCancel[] = {Byte(), Text(8), Text(32)};
constexpr ParamDesc kShortAccept[] = {Byte(0, 1), Byte(0, 99), Text(3), Amount(10, 8, 2),
                                      Amount(10, 8, 2)};
constexpr ParamDesc kLinesAccept[] = {Byte(0, 1),       Byte(0, 99),     Byte(0, 3), Byte(0, 2),
                                      Text(3),          Text(40),        Text(40),   Text(40),
                                      Amount(10, 8, 2), Amount(10, 8, 2)};
constexpr ParamDesc kFullAccept[] = {
    Byte(0, 1),       Byte(0, 99),      Byte(0, 3),     Byte(0, 2), Byte(0, 4),
    Byte(),           Text(3),          Text(40),       Text(40),   Text(40),
    Amount(10, 8, 2), Amount(10, 8, 2), Amount(5, 2, 2)};
constexpr ParamDesc kOldExit[] = {Byte()};

// Each record holds exactly the slots its table walks.
static_assert(SlotBytes(kShortHeader) == sizeof(ByteRecord));
static_assert(SlotBytes(kLongHeader) == sizeof(HeaderExtArgs));
static_assert(SlotBytes(kSaleLine) == sizeof(SaleLineRecord));
static_assert(SlotBytes(kDeposit) == sizeof(DepositRecord));
static_assert(SlotBytes(kCancel) == sizeof(CancelRecord));
static_assert(SlotBytes(kShortAccept) == sizeof(ExitShortArgs));
static_assert(SlotBytes(kLinesAccept) == sizeof(ExitExtArgs));
static_assert(SlotBytes(kFullAccept) == sizeof(ExitArgs));
static_assert(SlotBytes(kOldExit) == sizeof(ByteRecord));

constexpr const char* kEmpty = "";
constexpr AmountArg kZero{nullptr, "0"};
constexpr AmountArg kAbsent{nullptr, nullptr};

// Of the three extra lines, those beyond the first `used` get `fill` (3 or more keeps all). The
// fields are packed: they are assigned, never addressed.
template <typename Record>
void ReplaceUnusedLines(Record* record, uint8_t used, const char* fill) {
  if (used < 1) record->line1 = fill;
  if (used < 2) record->line2 = fill;
  if (used < 3) record->line3 = fill;
}

int ShortHeader(int32_t lineCount) {
  const ByteRecord record{uint8_t(lineCount)};
  return Run(kConfirmedWithChecksum, "$h", kShortHeader, &record, kCommandLimitMs);
}

int SaleLine(const SaleLineArgs* args) {
  return TrsLine(args, true);
}
int SaleLineOld(const SaleLineArgs* args) {
  return TrsLine(args, false);
}

// The deposit exports differ only in the operation number they pass on.
int DepositP(const DepositArgs* args) {
  return TrsDeposit(6, args);
}
int DepositStrP(const DepositArgs* args) {
  return TrsDeposit(7, args);
}
int DepositM(const DepositArgs* args) {
  return TrsDeposit(10, args);
}
int DepositStrM(const DepositArgs* args) {
  return TrsDeposit(11, args);
}

int Cancel(const char* shortId, const char* longId) {
  if (OnlyOneOf(shortId, longId)) return kPairMismatch;
  const CancelRecord record{0, shortId, longId};
  return Run(kConfirmedWithChecksum, "$e", kCancel, &record, kCommandLimitMs);
}

// The exported full end: unused lines are sent as empty fields, no discount as "0".
int Exit(ExitArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  ReplaceUnusedLines(args, args->lineCount, kEmpty);
  if (args->discountKind == 0) args->discount = kZero;
  return Run(kConfirmedWithChecksum, "$e", kFullAccept, args, kCommandLimitMs);
}

int ExitShort(const ExitShortArgs* args) {
  return Run(kConfirmedWithChecksum, "$e", kShortAccept, args, kCommandLimitMs);
}

int ExitOld() {
  const ByteRecord record{0};
  return Run(kConfirmedWithChecksum, "$e", kOldExit, &record, kCommandLimitMs);
}

}  // namespace

int TrsHdrExt(HeaderExtArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  const uint8_t used = args->extraLineCount;
  if (used < 1) args->extraLine1 = nullptr;
  if (used < 2) args->extraLine2 = nullptr;
  if (used < 3) args->extraLine3 = nullptr;
  return Run(kConfirmedWithChecksum, "$h", kLongHeader, args, kCommandLimitMs);
}

int TrsLine(const SaleLineArgs* args, bool zeroDiscount) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  const char letter[2] = {args->vatLetter, '\0'};
  SaleLineRecord record{args->lineNo, args->discountKind, args->name,  args->quantity,
                        letter,       args->price,        args->gross, args->discount};
  if (args->discountKind == 0) record.discount = zeroDiscount ? kZero : kAbsent;
  return Run(kConfirmedWithChecksum, "$l", kSaleLine, &record, kCommandLimitMs);
}

int TrsDeposit(uint8_t operation, const DepositArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(args->number, args->quantity.source)) return kPairMismatch;
  const DepositRecord record{operation, *args};
  return Run(kConfirmedWithChecksum, "$d", kDeposit, &record, kCommandLimitMs);
}

int TrsExitExt(ExitExtArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  ReplaceUnusedLines(args, args->lineCount, nullptr);
  return Run(kConfirmedWithChecksum, "$e", kLinesAccept, args, kCommandLimitMs);
}

int TrsExitFull(ExitArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  ReplaceUnusedLines(args, args->lineCount, nullptr);
  if (args->discountKind == 0) args->discount = kAbsent;
  return Run(kConfirmedWithChecksum, "$e", kFullAccept, args, kCommandLimitMs);
}

}  // namespace paragon::commands

using namespace paragon::commands;

PARAGON_DEFINE_TWINS(ResultCode, LBTRSHDR, (int32_t lineCount), ShortHeader, (lineCount))
PARAGON_DEFINE_TWINS(ResultCode, LBTRSLN, (const SaleLineArgs* args), SaleLine, (args))
PARAGON_DEFINE_TWINS(ResultCode, O_LBTRSLN, (const SaleLineArgs* args), SaleLineOld, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEP_P, (const DepositArgs* args), DepositP, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEPSTR_P, (const DepositArgs* args), DepositStrP, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEP_M, (const DepositArgs* args), DepositM, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBDEPSTR_M, (const DepositArgs* args), DepositStrM, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBTREXITCAN, (const char* shortId, const char* longId), Cancel,
                     (shortId, longId))
PARAGON_EXPORT ResultCode PARAGON_CDECL LBTREXIT(ExitArgs* args) {
  return Exit(args);
}
PARAGON_EXPORT ResultCode PARAGON_CDECL LBTREXIT_A(const ExitShortArgs* args) {
  return ExitShort(args);
}
PARAGON_DEFINE_SHARED(ResultCode, O_LBTREXIT, ExitOld)

// Record layouts at any pointer width (the published 32-bit sizes are checked in
// exports/record_sizes.cpp).
static_assert(sizeof(HeaderExtArgs) == 2 + 3 * sizeof(void*));
static_assert(sizeof(SaleLineArgs) == 3 + 9 * sizeof(void*));
static_assert(offsetof(SaleLineArgs, vatLetter) == 2 + 3 * sizeof(void*));
static_assert(sizeof(DepositArgs) == 5 * sizeof(void*));
static_assert(sizeof(ExitShortArgs) == 2 + 5 * sizeof(void*));
static_assert(sizeof(ExitExtArgs) == 4 + 8 * sizeof(void*));
static_assert(sizeof(ExitArgs) == 6 + 10 * sizeof(void*));
