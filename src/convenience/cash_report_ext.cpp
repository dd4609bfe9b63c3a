// The extended cash report "#f", which only this layer sends: three counted groups of amounts
// between twenty texts and four short ones.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "commands/command.h"
#include "commands/layout.h"
#include "convenience/layer.h"
#include "convenience/report.h"

namespace paragon::convenience {
namespace {

using commands::Amount;
using commands::Byte;
using commands::Text;

// Amount slots of the three groups; each group sends as many as it has slots, its count's
// entries first and "0" in the rest.
constexpr uint32_t kSlotsA = 8, kSlotsB = 4, kSlotsC = 4;
constexpr size_t kTexts = 20, kAmounts = 23, kShortTexts = 4;

#pragma pack(push, 1)
struct CashRepExtArgs {
  uint8_t countA, countB, countC;
  const char* texts[kTexts];  // shortId, longId and eighteen more
  AmountArg amounts[kAmounts];
  const char* shortTexts[kShortTexts];  // the last one is never sent
};
#pragma pack(pop)

struct CashRepExtTable {
  ParamDesc d[3 + kTexts + kAmounts + kShortTexts];
};
constexpr CashRepExtTable kTable = [] {
  CashRepExtTable t{};
  size_t i = 0;
  t.d[i++] = Byte(0, kSlotsA);
  t.d[i++] = Byte(0, kSlotsB);
  t.d[i++] = Byte(0, kSlotsC);
  t.d[i++] = Text(8);   // shortId
  t.d[i++] = Text(32);  // longId
  for (int k = 0; k < 16; ++k) t.d[i++] = Text(16);
  for (int k = 0; k < 2; ++k) t.d[i++] = Text(15);
  for (size_t k = 0; k < kAmounts; ++k) t.d[i++] = Amount(10, 8, 2);
  for (int k = 0; k < 3; ++k) t.d[i++] = Text(5);
  t.d[i++] = Text(8);
  return t;
}();
static_assert(std::size(kTable.d) == 50);
static_assert(commands::SlotBytes(kTable.d) == sizeof(CashRepExtArgs));

constexpr AmountArg kZero{nullptr, "0"};

// The caller's values fill the record exactly.
static_assert(sizeof(CashReportExtInput::texts) / sizeof(const char*) == kTexts);
static_assert(sizeof(CashReportExtInput::before) / sizeof(uint32_t) + kSlotsA + kSlotsB + kSlotsC +
                  sizeof(CashReportExtInput::after) / sizeof(uint32_t) ==
              kAmounts);
static_assert(sizeof(CashReportExtInput::shortTexts) / sizeof(const char*) + 1 == kShortTexts);

bool Fits(const CashGroup& g, uint32_t slots) {
  return g.count >= 0 && uint32_t(g.count) <= slots && (g.count == 0 || g.amounts != nullptr);
}

// Fills the group's slots and returns the position after them.
AmountArg* FillGroup(AmountArg* at, const CashGroup& g, uint32_t slots) {
  for (uint32_t i = 0; i < slots; ++i) {
    *at++ = i < uint32_t(g.count) ? Hundredths(g.amounts + i) : kZero;
  }
  return at;
}

}  // namespace

int32_t CashReportExt(Link& link, const CashReportExtInput& in) {
  // A count also tells how many entries of its array are read: one out of range is refused
  // before any is.
  if (!Fits(in.a, kSlotsA) || !Fits(in.b, kSlotsB) || !Fits(in.c, kSlotsC)) return 0;
  CashRepExtArgs args{uint8_t(in.a.count), uint8_t(in.b.count), uint8_t(in.c.count), {}, {}, {}};
  std::copy(std::begin(in.texts), std::end(in.texts), args.texts);
  AmountArg* at = args.amounts;
  for (const uint32_t& amount : in.before) *at++ = Hundredths(&amount);
  at = FillGroup(at, in.a, kSlotsA);
  at = FillGroup(at, in.b, kSlotsB);
  at = FillGroup(at, in.c, kSlotsC);
  for (const uint32_t& amount : in.after) *at++ = Hundredths(&amount);
  std::copy(std::begin(in.shortTexts), std::end(in.shortTexts), args.shortTexts);
  args.shortTexts[3] = nullptr;
  return Done(
      commands::Run(link, commands::kConfirmedWithChecksum, "#f", kTable.d, &args, kReportLimitMs));
}

}  // namespace paragon::convenience
