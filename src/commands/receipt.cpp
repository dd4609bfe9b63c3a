// Receipt transaction commands: header "$h", sale line "$l", deposit "$d" and the plain
// transaction ends "$e".
#include "commands/receipt.h"

#include <cstddef>
#include <cstdint>

#include "commands/command.h"
#include "commands/layout.h"
#include "platform/caller_memory.h"

namespace paragon::commands {
namespace {

#pragma pack(push, 1)
// One-slot record shared by two commands: ShortHeader puts its line count in it and ExitOld a
// fixed 0.
struct ByteRecord {
  uint8_t value;
};
// Differs from the caller's SaleLineArgs in one slot: the VAT letter is a single char there, but
// the table sends it as a text, so this record needs a pointer. TrsLine therefore copies field by
// field instead of passing the caller's record on.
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
// Packing puts the caller's fields directly behind the operation byte, so TrsDeposit can fetch
// DepositArgs in one piece and still match the table.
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
// The slots are read by position, so the order here and in SaleLineRecord must change together.
// The size check below would not notice two swapped slots of equal size.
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
// The slots of kLinesAccept plus three: two more bytes after the fourth and a closing amount.
constexpr ParamDesc kFullAccept[] = {
    Byte(0, 1),       Byte(0, 99),      Byte(0, 3),     Byte(0, 2), Byte(0, 4),
    Byte(),           Text(3),          Text(40),       Text(40),   Text(40),
    Amount(10, 8, 2), Amount(10, 8, 2), Amount(5, 2, 2)};
constexpr ParamDesc kOldExit[] = {Byte()};

// Each record holds exactly the slots its table walks.
static_assert(SlotBytes(kShortHeader) == sizeof(ByteRecord));
// Where the right-hand side is a public argument type, the table walks the caller's layout
// directly, so a field added to that type needs a slot here as well.
static_assert(SlotBytes(kLongHeader) == sizeof(HeaderExtArgs));
static_assert(SlotBytes(kSaleLine) == sizeof(SaleLineRecord));
static_assert(SlotBytes(kDeposit) == sizeof(DepositRecord));
static_assert(SlotBytes(kCancel) == sizeof(CancelRecord));
static_assert(SlotBytes(kShortAccept) == sizeof(ExitShortArgs));
static_assert(SlotBytes(kLinesAccept) == sizeof(ExitExtArgs));
static_assert(SlotBytes(kFullAccept) == sizeof(ExitArgs));
static_assert(SlotBytes(kOldExit) == sizeof(ByteRecord));

// String literals live as long as the program. That matters because Exit leaves this pointer, and
// the "0" of kZero, in the caller's record after the call has returned.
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

// The full end with its unused lines and, without a discount, its discount field as given. What
// is sent is written back into the caller's record.
int FullExit(Link& link, ExitArgs* args, const char* unusedLine, AmountArg noDiscount) {
  ExitArgs record;
  if (!caller::FetchWritable(args, &record)) return PARAM_ERR_ACCESS;
  ReplaceUnusedLines(&record, record.lineCount, unusedLine);
  if (record.discountKind == 0) record.discount = noDiscount;
  // Written back before the command runs, so the caller's record is changed even when Run then
  // returns an error.
  caller::Put(args, record);
  return Run(link, kConfirmedWithChecksum, "$e", kFullAccept, &record, kCommandLimitMs);
}

}  // namespace

int ShortHeader(Link& link, int32_t lineCount) {
  const ByteRecord record{uint8_t(lineCount)};
  return Run(link, kConfirmedWithChecksum, "$h", kShortHeader, &record, kCommandLimitMs);
}

int SaleLine(Link& link, const SaleLineArgs* args) {
  return TrsLine(link, args, true);
}
int SaleLineOld(Link& link, const SaleLineArgs* args) {
  return TrsLine(link, args, false);
}

// The deposit exports differ only in the operation number they pass on.
int DepositP(Link& link, const DepositArgs* args) {
  return TrsDeposit(link, 6, args);
}
int DepositStrP(Link& link, const DepositArgs* args) {
  return TrsDeposit(link, 7, args);
}
int DepositM(Link& link, const DepositArgs* args) {
  return TrsDeposit(link, 10, args);
}
int DepositStrM(Link& link, const DepositArgs* args) {
  return TrsDeposit(link, 11, args);
}

int Cancel(Link& link, const char* shortId, const char* longId) {
  // Checked before the record is built, so a refused pair sends nothing.
  if (OnlyOneOf(shortId, longId)) return PARAGON_ERR_PAIR;
  const CancelRecord record{0, shortId, longId};
  return Run(link, kConfirmedWithChecksum, "$e", kCancel, &record, kCommandLimitMs);
}

// The exported full end: unused lines are sent as empty fields, no discount as "0".
int Exit(Link& link, ExitArgs* args) {
  return FullExit(link, args, kEmpty, kZero);
}

// Nothing has to be filled in or replaced, so the caller's record goes to Run as it is, without a
// working copy.
int ExitShort(Link& link, const ExitShortArgs* args) {
  return Run(link, kConfirmedWithChecksum, "$e", kShortAccept, args, kCommandLimitMs);
}

int ExitOld(Link& link) {
  const ByteRecord record{0};
  return Run(link, kConfirmedWithChecksum, "$e", kOldExit, &record, kCommandLimitMs);
}

int TrsHdrExt(Link& link, HeaderExtArgs* args) {
  HeaderExtArgs record;
  if (!caller::FetchWritable(args, &record)) return PARAM_ERR_ACCESS;
  // The fields have other names than those ReplaceUnusedLines assigns, hence the separate steps. A
  // count of 2 clears only extraLine3; one above 3 clears nothing here and is left to the table's
  // range.
  const uint8_t used = record.extraLineCount;
  if (used < 1) record.extraLine1 = nullptr;
  if (used < 2) record.extraLine2 = nullptr;
  if (used < 3) record.extraLine3 = nullptr;
  caller::Put(args, record);
  return Run(link, kConfirmedWithChecksum, "$h", kLongHeader, &record, kCommandLimitMs);
}

int TrsLine(Link& link, const SaleLineArgs* argsIn, bool zeroDiscount) {
  SaleLineArgs args;
  if (!caller::Fetch(argsIn, &args)) return PARAM_ERR_ACCESS;
  // The record points into this local array, so it must stay alive until Run returns. A letter of
  // 0 gives an empty text.
  const char letter[2] = {args.vatLetter, '\0'};
  SaleLineRecord record{args.lineNo, args.discountKind, args.name,  args.quantity,
                        letter,      args.price,        args.gross, args.discount};
  // Only the working record changes; unlike the header and the transaction ends, a sale line never
  // writes to the caller's arguments. Any other discountKind keeps the caller's discount.
  if (args.discountKind == 0) record.discount = zeroDiscount ? kZero : kAbsent;
  return Run(link, kConfirmedWithChecksum, "$l", kSaleLine, &record, kCommandLimitMs);
}

int TrsDeposit(Link& link, uint8_t operation, const DepositArgs* args) {
  DepositRecord record{operation, {}};
  if (!caller::Fetch(args, &record.args)) return PARAM_ERR_ACCESS;
  // Reads the fetched copy, so it has to come after the fetch and before Run.
  if (OnlyOneOf(record.args.number, record.args.quantity.source)) return PARAGON_ERR_PAIR;
  return Run(link, kConfirmedWithChecksum, "$d", kDeposit, &record, kCommandLimitMs);
}

int TrsExitExt(Link& link, ExitExtArgs* args) {
  ExitExtArgs record;
  if (!caller::FetchWritable(args, &record)) return PARAM_ERR_ACCESS;
  // Null here, where Exit uses empty texts.
  ReplaceUnusedLines(&record, record.lineCount, nullptr);
  caller::Put(args, record);
  return Run(link, kConfirmedWithChecksum, "$e", kLinesAccept, &record, kCommandLimitMs);
}

int TrsExitFull(Link& link, ExitArgs* args) {
  return FullExit(link, args, nullptr, kAbsent);
}

}  // namespace paragon::commands

// Record layouts at any pointer width (the published 32-bit sizes are checked in
// exports/record_sizes.cpp).
static_assert(sizeof(HeaderExtArgs) == 2 + 3 * sizeof(void*));
static_assert(sizeof(SaleLineArgs) == 3 + 9 * sizeof(void*));
// Two bytes, the name pointer and the two pointers of quantity come first: offset 14 with 4-byte
// pointers, 26 with 8-byte ones. Padding before any of these fields would break this.
static_assert(offsetof(SaleLineArgs, vatLetter) == 2 + 3 * sizeof(void*));
static_assert(sizeof(DepositArgs) == 5 * sizeof(void*));
static_assert(sizeof(ExitShortArgs) == 2 + 5 * sizeof(void*));
static_assert(sizeof(ExitExtArgs) == 4 + 8 * sizeof(void*));
// Six bytes, four texts and three amounts of two pointers each: 46 bytes with 4-byte pointers, 86
// with 8-byte ones.
static_assert(sizeof(ExitArgs) == 6 + 10 * sizeof(void*));
