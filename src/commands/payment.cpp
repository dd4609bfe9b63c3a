// Transaction ends with payment forms ("$x", "$y"), a payment form on its own ("$b") and the card
// payment commands ("#g", "#h").
#include "commands/payment.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "commands/command.h"
#include "commands/layout.h"
#include "platform/caller_memory.h"

namespace paragon::commands {
namespace {

#pragma pack(push, 1)
struct Array {  // the slot of an array descriptor
  uint32_t count;
  const void* items;
};
struct XEndRecord {
  uint8_t bytes[11];
  const char* code;
  Array lines;
  const char* texts[3];
  AmountArg amounts[9];
};
struct XEnd1Record {
  uint8_t bytes[11];
  Array formTypes;
  const char* shortId;
  const char* longId;
  const char* code;
  Array lines;
  Array formNames;
  Array depositPNumbers;
  Array depositPQuantities;
  Array depositMNumbers;
  Array depositMQuantities;
  AmountArg amount21;
  AmountArg amount22;
  AmountArg discount;
  AmountArg amount24;
  Array formAmounts;
  AmountArg amount26;
  Array depositPAmounts;
  Array depositMAmounts;
};
#pragma pack(pop)

constexpr ParamDesc kXEnd[] = {
    // lineCount, param2, param3, flag4 ... flag11
    Byte(), Byte(), Byte(), Byte(), Byte(), Byte(), Byte(), Byte(), Byte(), Byte(), Byte(),
    // code, the five lines, textA, textB, textC
    Text(), Texts(), Text(), Text(), Text(),
    // amount1 ... amount9
    Amount(0, 0, 0), Amount(0, 0, 0), Amount(0, 0, 0), Amount(0, 0, 0), Amount(0, 0, 0),
    Amount(0, 0, 0), Amount(0, 0, 0), Amount(0, 0, 0), Amount(0, 0, 0)};
static_assert(std::size(kXEnd) == 25);

constexpr ParamDesc kXEnd1[] = {
    Byte(0, 3),                      // 0 lineCount
    Byte(0, 2),                      // 1 param2
    Byte(0, 1),                      // 2 param3
    Byte(0, 1),                      // 3 param4
    Byte(0, 4),                      // 4 discountKind
    Byte(),                          // 5 depositPCount
    Byte(),                          // 6 depositMCount
    Byte(0, 1),                      // 7 param8
    Byte(),                          // 8 formCount
    Byte(0, 1),                      // 9 flag10
    Byte(0, 1),                      // 10 flag11
    Bytes(1, 5),                     // 11 formTypes
    Text(8),                         // 12 shortId
    Text(32),                        // 13 longId
    Text(),                          // 14 code
    Texts(40),                       // 15 lines
    Texts(16),                       // 16 formNames
    Texts(4),                        // 17 depositPNumbers
    Amounts(10, 0, 0, kEndsWithCr),  // 18 depositPQuantities
    Texts(4),                        // 19 depositMNumbers
    Amounts(10, 0, 0, kEndsWithCr),  // 20 depositMQuantities
    Amount(10, 8, 2),                // 21 amount21
    Amount(10, 8, 2),                // 22 amount22
    Amount(10, 8, 2),                // 23 discount
    Amount(10, 8, 2),                // 24 amount24
    Amounts(10, 8, 2),               // 25 formAmounts
    Amount(10, 8, 2),                // 26 amount26
    Amounts(10, 8, 2),               // 27 depositPAmounts
    Amounts(10, 8, 2),               // 28 depositMAmounts
};
static_assert(std::size(kXEnd1) == 29);

constexpr ParamDesc kPaymentForm[] = {Byte(1, 2), Byte(0, 5), Amount(10, 8, 2), Text(15)};

constexpr ParamDesc kCard[] = {Byte(0, 1), Byte(0, 2), Text(2),         Text(5),  Text(12),
                               Text(15),   Text(8),    Text(16),        Text(20), Text(2),
                               Text(2),    Text(9),    Amount(10, 8, 2)};

// Each record holds exactly the slots its table walks; the payment form's tail is not read.
static_assert(SlotBytes(kXEnd) == sizeof(XEndRecord));
static_assert(SlotBytes(kXEnd1) == sizeof(XEnd1Record));
static_assert(SlotBytes(kPaymentForm) == offsetof(PaymentFormArgs, reserved));
static_assert(SlotBytes(kCard) == sizeof(CardArgs));

constexpr unsigned kXEndLines = 5;
constexpr unsigned kXEndLinesIndex = 12;  // descriptor of the line array
constexpr const char* kEmpty = "";
constexpr AmountArg kZero{nullptr, "0"};

// A gated field is sent only when its byte is exactly 1; otherwise its fill goes instead.
template <typename T>
T Gated(uint8_t gate, T value, T fill) {
  return gate == 1 ? value : fill;
}

// The "$x" record: the caller's bytes, the five lines and the texts and amounts its flags let
// through.
XEndRecord XEndRecordOf(const XEndArgs& args, const char* const (&lines)[kXEndLines]) {
  XEndRecord record{};
  static_assert(sizeof record.bytes == offsetof(XEndArgs, code));
  std::memcpy(record.bytes, &args, sizeof record.bytes);
  record.code = args.code;
  record.lines = {kXEndLines, lines};
  record.texts[0] = Gated(args.flag6, args.textA, kEmpty);
  record.texts[1] = Gated(args.flag7, args.textB, kEmpty);
  record.texts[2] = Gated(args.flag8, args.textC, kEmpty);
  record.amounts[0] = args.amount1;
  record.amounts[1] = Gated(args.flag4, args.amount2, kZero);
  record.amounts[2] = Gated(args.flag5, args.amount3, kZero);
  record.amounts[3] = Gated(args.flag6, args.amount4, kZero);
  record.amounts[4] = Gated(args.flag7, args.amount5, kZero);
  record.amounts[5] = Gated(args.flag8, args.amount6, kZero);
  record.amounts[6] = Gated(args.flag9, args.amount7, kZero);
  record.amounts[7] = Gated(args.flag10, args.amount8, kZero);
  record.amounts[8] = Gated(args.flag11, args.amount9, kZero);
  return record;
}

// The "$y" record: every array slot carries the count the caller gave once for its group.
XEnd1Record XEnd1RecordOf(const XEnd1Args& args) {
  const uint32_t forms = args.formCount;
  const uint32_t depositsP = args.depositPCount;
  const uint32_t depositsM = args.depositMCount;
  XEnd1Record record{};
  static_assert(sizeof record.bytes == offsetof(XEnd1Args, formTypes));
  std::memcpy(record.bytes, &args, sizeof record.bytes);
  record.formTypes = {forms, args.formTypes};
  record.shortId = args.shortId;
  record.longId = args.longId;
  record.code = args.code;
  record.lines = {args.lineCount, args.lines};
  record.formNames = {forms, args.formNames};
  record.depositPNumbers = {depositsP, args.depositPNumbers};
  record.depositPQuantities = {depositsP, args.depositPQuantities};
  record.depositMNumbers = {depositsM, args.depositMNumbers};
  record.depositMQuantities = {depositsM, args.depositMQuantities};
  record.amount21 = args.amount21;
  record.amount22 = args.amount22;
  record.discount = args.discountKind != 0 ? args.discount : kZero;
  record.amount24 = Gated(args.flag11, args.amount24, kZero);
  record.formAmounts = {forms, args.formAmounts};
  record.amount26 = Gated(args.flag10, args.amount26, kZero);
  record.depositPAmounts = {depositsP, args.depositPAmounts};
  record.depositMAmounts = {depositsM, args.depositMAmounts};
  return record;
}

}  // namespace

int XEnd(Link& link, const XEndArgs* argsIn) {
  XEndArgs args;
  if (!caller::Fetch(argsIn, &args)) return PARAM_ERR_ACCESS;
  // The frame always carries five line fields, and the record has room for no more.
  if (args.lineCount > kXEndLines) return PARAM_ERR_RANGE;
  if (!caller::Readable(args.lines, args.lineCount)) return PARAM_ERR_ACCESS | kXEndLinesIndex;
  const char* lines[kXEndLines];
  for (unsigned i = 0; i < kXEndLines; ++i) {
    lines[i] = i < args.lineCount ? caller::Load<const char*>(args.lines + i) : kEmpty;
  }
  const XEndRecord record = XEndRecordOf(args, lines);
  return Run(link, kConfirmedWithChecksum, "$x", kXEnd, &record, kCommandLimitMs);
}

int XEnd1(Link& link, const XEnd1Args* argsIn) {
  XEnd1Args args;
  if (!caller::Fetch(argsIn, &args)) return PARAM_ERR_ACCESS;
  const XEnd1Record record = XEnd1RecordOf(args);
  return Run(link, kConfirmedWithChecksum, "$y", kXEnd1, &record, kCommandLimitMs);
}

int PaymentForm(Link& link, const PaymentFormArgs* args) {
  return Run(link, kConfirmedWithChecksum, "$b", kPaymentForm, args, kCommandLimitMs);
}

int CardTransaction(Link& link, const CardArgs* args) {
  return Run(link, kConfirmedWithChecksum, "#g", kCard, args, kCommandLimitMs);
}

int CardStore(Link& link, const CardArgs* args) {
  return Run(link, kConfirmedWithChecksum, "#h", kCard, args, kCommandLimitMs);
}

}  // namespace paragon::commands

// Record layouts at any pointer width (the published 32-bit sizes are checked in
// exports/record_sizes.cpp).
constexpr size_t kPointer = sizeof(void*);
static_assert(sizeof(XEndArgs) == 11 + 23 * kPointer);
static_assert(offsetof(XEndArgs, amount1) == 11 + 5 * kPointer);
static_assert(sizeof(XEnd1Args) == 11 + 23 * kPointer);
static_assert(offsetof(XEnd1Args, amount21) == 11 + 10 * kPointer);
static_assert(offsetof(XEnd1Args, formAmounts) == 11 + 18 * kPointer);
static_assert(offsetof(XEnd1Args, depositMAmounts) == 11 + 22 * kPointer);
static_assert(offsetof(PaymentFormArgs, formName) == 2 + 2 * kPointer);
static_assert(sizeof(CardArgs) == 2 + 12 * kPointer);
