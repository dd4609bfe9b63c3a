// The second command family: login and options, VAT rates, the transaction, the record store,
// status and totals, all in the alternate framing. Its tables carry no limits: the device judges
// every value, so the serializer can refuse only an unreadable record.
#include "commands/second.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "commands/command.h"
#include "commands/layout.h"
#include "commands/second_amounts.h"
#include "platform/caller_memory.h"

namespace paragon::commands::second {
namespace {

constexpr ParamDesc kByte = Byte();
constexpr ParamDesc kInt = Int();
constexpr ParamDesc kText = Text();
constexpr ParamDesc kAmount = Amount(0, 0, 0);

constexpr ParamDesc kTextTable[] = {kText};
constexpr ParamDesc kOptionTable[] = {kByte, kByte};
constexpr ParamDesc kVatTable[] = {kAmount, kAmount, kAmount, kAmount, kAmount, kAmount, kAmount};
constexpr ParamDesc kLineTable[] = {kByte, kByte, kInt, kText, kAmount, kAmount, kByte, kAmount};
constexpr ParamDesc kItemTable[] = {kByte, kInt, kText, kAmount};
constexpr ParamDesc kDiscountTable[] = {kByte, kAmount};
constexpr ParamDesc kEndTable[] = {kAmount, kByte, kAmount, kAmount, kAmount, kAmount, kAmount};

// A table describes its record slot by slot, so the byte sums must agree, and a field added on one
// side only stops the build. Only sizes are compared: exchanging a byte and an amount in a table
// keeps the sum and passes, so the order has to be kept by hand.
static_assert(SlotBytes(kTextTable) == sizeof(I_TextArgs));
static_assert(SlotBytes(kOptionTable) == sizeof(I_OptionArgs));
static_assert(SlotBytes(kVatTable) == sizeof(I_VatArgs));
static_assert(SlotBytes(kLineTable) == sizeof(I_LineArgs));
static_assert(SlotBytes(kItemTable) == sizeof(I_ItemArgs));
static_assert(SlotBytes(kDiscountTable) == sizeof(I_DiscountArgs));
static_assert(SlotBytes(kEndTable) == sizeof(I_EndArgs));

// ---- The record store: each kind's slots, in the order I_RECADD sends them after the head and
// I_RECGET receives them, as reply type bytes (0x06 text, 0x04 amount, 0x00 byte).

constexpr size_t kMostSlots = 9;
// `kind` is the number sent, not an index: 1 and 2 do not occur, hence the search in FindKind.
// Entries of `types` past `count` are zero, which also means a byte slot, so `count` alone marks
// the end.
struct RecordKind {
  uint8_t kind;
  uint8_t count;
  uint8_t types[kMostSlots];
};
constexpr RecordKind kRecordKinds[] = {
    {0, 9, {0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04}},
    {3, 3, {0x06, 0x00, 0x04}},
    {4, 3, {0x06, 0x04, 0x00}},
    {5, 9, {0x06, 0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {6, 1, {0x06}},
};

// Gives a pointer into the constant table, or null for a number without an entry, such as 1 or 7.
// RecordTable takes a reference, so callers check first.
constexpr const RecordKind* FindKind(uint8_t kind) {
  for (const RecordKind& k : kRecordKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// Kind, flag byte and number, then one descriptor per slot of the kind.
constexpr ParamDesc kRecordHead[] = {kByte, kByte, kInt};
constexpr size_t kMostDescriptors = std::size(kRecordHead) + kMostSlots;
struct AssembledTable {
  std::array<ParamDesc, kMostDescriptors> descriptors{};
  size_t count = 0;
};

// Joins the head and the kind's slots: kind 3 gives byte, byte, int, then text, byte, amount, so
// count is 6 and the other six of the twelve descriptors stay default. A type byte other than 0x06
// and 0x04 turns into a byte slot, so a new type needs its own case here.
constexpr AssembledTable RecordTable(const RecordKind& kind) {
  AssembledTable t;
  for (const ParamDesc& d : kRecordHead) t.descriptors[t.count++] = d;
  for (size_t i = 0; i < kind.count; ++i) {
    const uint8_t type = kind.types[i];
    t.descriptors[t.count++] = type == 0x06 ? kText : type == 0x04 ? kAmount : kByte;
  }
  return t;
}

// Checks a kind in both directions: the record sent, head included, against Args, and the record
// received, which has no head, against Reply. For a kind missing from the table, reading through
// FindKind's null in a constant expression is a compile error.
template <typename Args, typename Reply>
constexpr bool Fits(uint8_t kind) {
  const RecordKind* k = FindKind(kind);
  const AssembledTable t = RecordTable(*k);
  size_t slots = 0;
  for (size_t i = 0; i < t.count; ++i) slots += SlotBytes(t.descriptors[i]);
  return slots == sizeof(Args) && StoredBytes(k->types, k->count) == sizeof(Reply);
}
static_assert(Fits<I_Record0Args, I_Record0>(0));
static_assert(Fits<I_Record3Args, I_Record3>(3));
static_assert(Fits<I_Record4Args, I_Record4>(4));
static_assert(Fits<I_Record5Args, I_Record5>(5));
static_assert(Fits<I_Record6Args, I_Record6>(6));

constexpr ParamDesc kRecordQueryTable[] = {kByte, kInt};
#pragma pack(push, 1)
// Packed to match the slots: one byte and four make 5, whereas normal alignment would put three
// bytes of padding before `number`.
struct RecordQuery {
  uint8_t kind;
  int32_t number;
};
#pragma pack(pop)
static_assert(SlotBytes(kRecordQueryTable) == sizeof(RecordQuery));

// ---- Status and totals

constexpr uint8_t kStatusTypes[] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // bytes
    0x06, 0x06, 0x06, 0x06,                    // texts
    0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02,  // numbers
};
static_assert(StoredBytes(kStatusTypes) == sizeof(I_StatusRecord));

constexpr uint8_t kTotalsTypes[] = {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
static_assert(StoredBytes(kTotalsTypes) == sizeof(I_TotalsRecord));

constexpr int kUnknownKind = PARAGON_ERR_ARGUMENT;
constexpr int kNullOutput = PARAGON_ERR_ARGUMENT;

template <size_t N>
int Command(Link& link, const char* code, const ParamDesc (&table)[N], const void* record) {
  return Run(link, kAlternateFraming, code, table, record, kCommandLimitMs);
}

}  // namespace

int Login(Link& link, const void* record) {
  return Command(link, "*i", kTextTable, record);
}
int Logout(Link& link) {
  return RunBare(link, kAlternateFraming, "*q", kCommandLimitMs);
}
int SetOption(Link& link, const void* record) {
  return Command(link, "#y", kOptionTable, record);
}
int SetVat(Link& link, const void* record) {
  return Command(link, "#v", kVatTable, record);
}
int Header(Link& link, const void* record) {
  return Command(link, "*t", kTextTable, record);
}
int Line(Link& link, const void* record) {
  return Command(link, "*l", kLineTable, record);
}
int Item(Link& link, const void* record) {
  return Command(link, "*b", kItemTable, record);
}
int Discount(Link& link, const void* record) {
  return Command(link, "*s", kDiscountTable, record);
}
int End(Link& link, const void* record) {
  return Command(link, "*e", kEndTable, record);
}
int Exit(Link& link) {
  return RunBare(link, kAlternateFraming, "*x", kCommandLimitMs);
}

int AddRecord(Link& link, const void* record) {
  I_RecordHead head;
  // The kind decides which table applies, so the head is copied out of the caller's memory first;
  // an unreadable one ends the call with nothing sent.
  if (!caller::Fetch(static_cast<const I_RecordHead*>(record), &head)) return PARAM_ERR_ACCESS;
  const RecordKind* kind = FindKind(head.kind);
  if (!kind) return kUnknownKind;
  const AssembledTable table = RecordTable(*kind);
  // The length varies with the kind, 12 descriptors for kind 0 and 4 for kind 6, so the table goes
  // as pointer and count. The whole record is passed, since the table starts with the head's own
  // slots.
  return RunTable(link, kAlternateFraming, "#r", table.descriptors.data(), table.count, record,
                  kCommandLimitMs);
}

int GetRecord(Link& link, int32_t kindNumber, int32_t number, void* out) {
  const RecordKind* kind = FindKind(uint8_t(kindNumber));
  if (!kind) return kUnknownKind;
  if (!out) return kNullOutput;
  const RecordQuery query{kind->kind, number};
  // `out` carries no type: it must point to the reply record of this very kind, because the kind's
  // type bytes decide what is written there.
  const ReplyDescription reply{kind->types, kind->count, out};
  return Run(link, kAlternateFraming, "$r", kRecordQueryTable, &query, kCommandLimitMs, &reply);
}

int Status(Link& link, void* out) {
  if (!out) return kNullOutput;
  const ReplyDescription reply{kStatusTypes, uint32_t(std::size(kStatusTypes)), out};
  return RunBare(link, kAlternateFraming, "$s", kCommandLimitMs, &reply);
}

int Totals(Link& link, int32_t formatFlag, void* out) {
  if (!out) return kNullOutput;
  const ReplyDescription reply{kTotalsTypes, uint32_t(std::size(kTotalsTypes)), out};
  if (int r = RunBare(link, kAlternateFraming, "$t", kCommandLimitMs, &reply); r != PARAGON_OK) {
    return r;
  }
  if (formatFlag != 0) {
    // Runs after decoding: the record's amounts point into link.response, so rewriting a field
    // from 1234 to 12.34 shows in the record already filled. The index covers every entry because
    // all seven are amounts; another type in kTotalsTypes would have to be skipped here.
    for (uint32_t i = 0; i < std::size(kTotalsTypes); ++i) {
      PutPointBack(link.response, i, kAmountDecimals);
    }
  }
  return PARAGON_OK;
}

}  // namespace paragon::commands::second
