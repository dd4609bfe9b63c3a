// Report and cash commands: daily report "#r", periodic fiscal report "#o", cash reports "#k" and
// "#m", cash status "#t", cash in "#i" and out "#d", goods-database report "#b".
#include "commands/report.h"

#include <iterator>

#include "commands/command.h"
#include "commands/layout.h"
#include "platform/caller_memory.h"

namespace paragon::commands {
namespace {

// An array slot of a working record: the count the serializer reads, then the items.
#pragma pack(push, 1)
template <typename T>
struct Counted {
  uint32_t count;
  const T* items;
};
#pragma pack(pop)
static_assert(sizeof(Counted<char>) == sizeof(uint32_t) + sizeof(void*));

// ---- "#r": the date is checked here, so that its bytes can be left out as a whole.

constexpr ParamDesc kDayRepTable[] = {Byte(), Bytes(), Text(8), Text(32), Byte(), Byte()};

#pragma pack(push, 1)
struct DayRepRecord {
  uint8_t zero;
  Counted<uint8_t> date;
  const char* shortId;
  const char* longId;
  uint8_t trailing[2];
};
#pragma pack(pop)
static_assert(sizeof(DayRepRecord) == SlotBytes(kDayRepTable));

// ---- "#o"

constexpr ParamDesc kFskRepDateTable[] = {Byte(0, 99), Byte(1, 12), Byte(1, 31),
                                          Byte(0, 99), Byte(1, 12), Byte(1, 31),
                                          Byte(0, 7),  Text(8),     Text(32)};
static_assert(sizeof(FskRepDateArgs) == SlotBytes(kFskRepDateTable));

constexpr ParamDesc kFskRepNumTable[] = {Byte(16, 17), Int(), Int(), Text(8), Text(32)};
static_assert(sizeof(FskRepNumArgs) == SlotBytes(kFskRepNumTable));

// ---- "#k"

constexpr ParamDesc kCashRepTable[] = {Byte(), Text(8), Text(32), Text(8)};
static_assert(sizeof(CashRepArgs) == SlotBytes(kCashRepTable));

// ---- "#m": the caller gives the counts once; each array slot carries its own.

constexpr ParamDesc kCashRep2Table[] = {
    Byte(),
    Byte(),
    Byte(),
    Byte(0, 1),   // counts, param4
    Bytes(1, 5),  // payment-form types
    Text(8),
    Text(8),
    Text(32),
    Text(15),
    Text(15),  // text1-text5
    Texts(),
    Texts(24),
    Texts(24),  // form, group A and group B names
    Amount(10, 8, 2),
    Amount(10, 8, 2),
    Amount(10, 8, 2),
    Amount(10, 8, 2),
    Amount(10, 8, 2),
    Amounts(10, 8, 2),
    Amount(10, 8, 2),  // form amounts, amount19
    Amounts(10, 8, 2),
    Amount(10, 8, 2),  // group A amounts, amount21
    Amounts(10, 8, 2),
    Amount(10, 8, 2),  // group B amounts, amount23
    Int(kEndsWithCr),
    Int(kEndsWithCr),
    Int(kEndsWithCr),
};
static_assert(std::size(kCashRep2Table) == 27);

#pragma pack(push, 1)
struct CashRep2Record {
  uint8_t groupACount, groupBCount, formCount, param4;
  Counted<uint8_t> formTypes;
  const char* texts[5];
  Counted<const char*> formNames, groupANames, groupBNames;
  AmountArg amounts13to17[5];
  Counted<AmountArg> formAmounts;
  AmountArg amount19;
  Counted<AmountArg> groupAAmounts;
  AmountArg amount21;
  Counted<AmountArg> groupBAmounts;
  AmountArg amount23;
  int32_t ints[3];
};
#pragma pack(pop)
static_assert(sizeof(CashRep2Record) == SlotBytes(kCashRep2Table));

// ---- "#t"

constexpr ParamDesc kCashStatusTable[] = {Byte(), Text(8), Text(32)};

#pragma pack(push, 1)
struct CashStatusRecord {
  uint8_t zero;
  const char* shortId;
  const char* longId;
};
#pragma pack(pop)
static_assert(sizeof(CashStatusRecord) == SlotBytes(kCashStatusTable));

// ---- "#i" and "#d"

constexpr ParamDesc kCashMoveTable[] = {Byte(), Amount(10, 8, 2), Text(8), Text(32)};
static_assert(sizeof(CashMoveArgs) == SlotBytes(kCashMoveTable));

// ---- "#b": modes 0, 1 and 4 read one reply byte; only a test (mode 1) passes it on.

constexpr ParamDesc kDbRepTable[] = {Byte(0, 4), Text(40), Text(1, kEndsWithSlash), Text(8),
                                     Text(32)};
static_assert(sizeof(DbRepArgs) == SlotBytes(kDbRepTable));

constexpr uint8_t kDbRepReplyTypes[] = {0x00};

// The "#m" record: the caller gives each count once; every array slot carries its own.
CashRep2Record CashRep2RecordOf(const CashRep2Args& args) {
  CashRep2Record r;
  r.groupACount = args.groupACount;
  r.groupBCount = args.groupBCount;
  r.formCount = args.formCount;
  r.param4 = args.param4;
  r.formTypes = {args.formCount, args.formTypes};
  r.texts[0] = args.text1;
  r.texts[1] = args.text2;
  r.texts[2] = args.text3;
  r.texts[3] = args.text4;
  r.texts[4] = args.text5;
  r.formNames = {args.formCount, args.formNames};
  r.groupANames = {args.groupACount, args.groupANames};
  r.groupBNames = {args.groupBCount, args.groupBNames};
  r.amounts13to17[0] = args.amount13;
  r.amounts13to17[1] = args.amount14;
  r.amounts13to17[2] = args.amount15;
  r.amounts13to17[3] = args.amount16;
  r.amounts13to17[4] = args.amount17;
  r.formAmounts = {args.formCount, args.formAmounts};
  r.amount19 = args.amount19;
  r.groupAAmounts = {args.groupACount, args.groupAAmounts};
  r.amount21 = args.amount21;
  r.groupBAmounts = {args.groupBCount, args.groupBAmounts};
  r.amount23 = args.amount23;
  r.ints[0] = args.int24;
  r.ints[1] = args.int25;
  r.ints[2] = args.int26;
  return r;
}

}  // namespace

int DayReport(Link& link, const DayRepArgs* argsIn) {
  DayRepArgs args;
  if (!caller::Fetch(argsIn, &args)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(args.shortId, args.longId)) return PARAGON_ERR_PAIR;
  uint8_t date[3] = {};
  DayRepRecord record{0, {0, date}, args.shortId, args.longId, {0, 0}};
  if (args.withDate != 0) {
    // Reported as if the serializer had refused parameters 1-3; the day is not held against the
    // month, the printer judges that.
    if (args.year >= 100) return PARAM_ERR_RANGE | 1;
    if (args.month == 0 || args.month > 12) return PARAM_ERR_RANGE | 2;
    if (args.day == 0 || args.day > 31) return PARAM_ERR_RANGE | 3;
    date[0] = args.year;
    date[1] = args.month;
    date[2] = args.day;
    record.date.count = 3;
  }
  return Run(link, kConfirmedWithChecksum, "#r", kDayRepTable, &record, kReportLimitMs);
}

int FiscalReportByDates(Link& link, const FskRepDateArgs* args) {
  FskRepDateArgs record;
  if (!caller::Fetch(args, &record)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(record.shortId, record.longId)) return PARAGON_ERR_PAIR;
  return Run(link, kConfirmedWithChecksum, "#o", kFskRepDateTable, &record, kReportLimitMs);
}

int FiscalReportByRecords(Link& link, const FskRepNumArgs* args) {
  FskRepNumArgs record;
  if (!caller::Fetch(args, &record)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(record.shortId, record.longId)) return PARAGON_ERR_PAIR;
  return Run(link, kConfirmedWithChecksum, "#o", kFskRepNumTable, &record, kReportLimitMs);
}

int CashReport(Link& link, const CashRepArgs* args) {
  // The three texts are independent: no pair check.
  return Run(link, kConfirmedWithChecksum, "#k", kCashRepTable, args, kReportLimitMs);
}

int CashReport2(Link& link, const CashRep2Args* argsIn) {
  CashRep2Args args;
  if (!caller::Fetch(argsIn, &args)) return PARAM_ERR_ACCESS;
  const CashRep2Record r = CashRep2RecordOf(args);
  return Run(link, kConfirmedWithChecksum, "#m", kCashRep2Table, &r, kReportLimitMs);
}

int CashStatus(Link& link, const char* shortId, const char* longId) {
  if (OnlyOneOf(shortId, longId)) return PARAGON_ERR_PAIR;
  const CashStatusRecord record{0, shortId, longId};
  return Run(link, kConfirmedWithChecksum, "#t", kCashStatusTable, &record, kCommandLimitMs);
}

int CashMove(Link& link, const char* code, const CashMoveArgs* args) {
  CashMoveArgs record;
  if (!caller::Fetch(args, &record)) return PARAM_ERR_ACCESS;
  if (OnlyOneOf(record.shortId, record.longId)) return PARAGON_ERR_PAIR;
  return Run(link, kConfirmedWithChecksum, code, kCashMoveTable, &record, kCommandLimitMs);
}

// The texts a mode leaves out are cleared in the caller's record too.
int DbRep(Link& link, DbRepArgs* args, uint8_t* reply) {
  link.response.SetReplyDescription(nullptr);
  DbRepArgs record;
  if (!caller::FetchWritable(args, &record)) return PARAM_ERR_ACCESS;
  const uint8_t mode = record.mode;
  if (mode == 1 && reply && !caller::Writable(reply)) return PARAM_ERR_ACCESS;
  bool replyExpected = false;
  switch (mode) {
    case 0:
    case 4:
      record.name = nullptr;
      record.vatLetter = nullptr;
      record.shortId = nullptr;
      record.longId = nullptr;
      replyExpected = true;
      break;
    case 1:
      record.shortId = nullptr;
      record.longId = nullptr;
      replyExpected = true;
      break;
    case 2:
      if (OnlyOneOf(record.shortId, record.longId)) return PARAGON_ERR_PAIR;
      break;
    default:
      break;  // 3 goes out as given; above 4 the range check refuses it
  }
  caller::Put(args, record);
  uint8_t replyByte = 0;
  const ReplyDescription description{kDbRepReplyTypes, 1, &replyByte};
  const int r = Run(link, kConfirmedWithChecksum, "#b", kDbRepTable, &record, kCommandLimitMs,
                    replyExpected ? &description : nullptr);
  if (r == PARAGON_OK && mode == 1 && reply) caller::Store(reply, replyByte);
  return r;
}

}  // namespace paragon::commands
