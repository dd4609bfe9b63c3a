// Status and identification requests: the clock "#c", identification "#v", error number "#n",
// the article query "$g" and the status request "#s" in its forms.
#include <array>
#include <cstddef>

#include "commands/caller_record.h"
#include "commands/command.h"
#include "commands/layout.h"
#include "exports/export.h"

namespace paragon::commands {
namespace {

static_assert(sizeof(ClockReading) == 6);
static_assert(sizeof(StatusDateArgs) == 7);

// The requests carry one leading number (the "#s" selector, else 0) from an all-zero table.
constexpr ParamDesc kLeadingTable[] = {Byte()};
uint8_t leading;

constexpr uint8_t kClockTypes[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xF0};
static_assert(StoredBytes(kClockTypes) == sizeof(ClockReading));

constexpr uint8_t kIdentityTypes[] = {0x26, 0xF6};
static_assert(StoredBytes(kIdentityTypes) == sizeof(IdentityReply));

constexpr uint8_t kErrorNumberTypes[] = {0xF0};

constexpr uint8_t kStatusTypes[] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // status bytes
    0x20,                                            // ninth byte, ended by '/'
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,        // VAT rates
    0x02,                                            //
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,  // amounts
    0xF6,                                            // closing text
};
static_assert(std::size(kStatusTypes) == 26);
static_assert(StoredBytes(kStatusTypes) == sizeof(StatusRecord));

constexpr uint8_t kStatus24Types[] = {0x12, 0x00, 0x00, 0x12, 0x12, 0x12, 0x04,
                                      0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
static_assert(StoredBytes(kStatus24Types) == sizeof(StatusRecord24));

constexpr uint8_t kStatus27Types[] = {0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x12, 0x12,
                                      0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
static_assert(StoredBytes(kStatus27Types) == sizeof(StatusRecord27));

// The older status reply with k VAT rates: 2k + 13 fields.
constexpr size_t kOldStatusMaxFields = 25;
constexpr size_t OldStatusFields(size_t k) {
  return 2 * k + 13;
}
constexpr auto kOldStatusTypes = [] {
  std::array<std::array<uint8_t, kOldStatusMaxFields>, 6> all{};
  for (size_t k = 1; k <= 6; ++k) {
    auto& t = all[k - 1];
    size_t i = 0;
    for (size_t j = 0; j < 8; ++j) t[i++] = 0x00;
    t[i++] = 0x20;
    for (size_t j = 0; j < k; ++j) t[i++] = 0x04;
    t[i++] = 0x02;
    for (size_t j = 0; j < k + 2; ++j) t[i++] = 0x04;
    t[i++] = 0xF6;
  }
  return all;
}();
static_assert(StoredBytes(kOldStatusTypes[0].data(), OldStatusFields(1)) ==
              sizeof(OldStatusRecord1));
static_assert(StoredBytes(kOldStatusTypes[1].data(), OldStatusFields(2)) ==
              sizeof(OldStatusRecord2));
static_assert(StoredBytes(kOldStatusTypes[2].data(), OldStatusFields(3)) ==
              sizeof(OldStatusRecord3));
static_assert(StoredBytes(kOldStatusTypes[3].data(), OldStatusFields(4)) ==
              sizeof(OldStatusRecord4));
static_assert(StoredBytes(kOldStatusTypes[4].data(), OldStatusFields(5)) ==
              sizeof(OldStatusRecord5));
static_assert(StoredBytes(kOldStatusTypes[5].data(), OldStatusFields(6)) ==
              sizeof(OldStatusRecord6));

// "$g": the article name and its VAT letter as a one-character text ended by '/'.
constexpr ParamDesc kDbQueryTable[] = {Text(40), Text(1, kEndsWithSlash)};
#pragma pack(push, 1)
struct DbQueryRecord {
  const char* name;
  const char* letter;
};
#pragma pack(pop)
static_assert(sizeof(DbQueryRecord) == SlotBytes(kDbQueryTable));
DbQueryRecord dbQuery;
char dbQueryLetter[2];

constexpr uint8_t kDbQueryTypes[] = {0x20, 0x26};
static_assert(StoredBytes(kDbQueryTypes) == sizeof(DbQueryReply));

// "#s" 25: the date as leading numbers, straight from the caller's record.
constexpr ParamDesc kStatusDateTable[] = {Byte(),      Byte(0, 99), Byte(1, 12), Byte(1, 31),
                                          Byte(0, 23), Byte(0, 59), Byte(0, 59)};
static_assert(sizeof(StatusDateArgs) == SlotBytes(kStatusDateTable));

// "#s" 26: the selector and a number ended by '/'.
constexpr ParamDesc kStatusValueTable[] = {Byte(), Int()};
#pragma pack(push, 1)
struct StatusValueRecord {
  uint8_t selector;
  int32_t value;
};
#pragma pack(pop)
static_assert(sizeof(StatusValueRecord) == SlotBytes(kStatusValueTable));
StatusValueRecord statusValue;

constexpr int kNullOutput = PARAGON_ERR_ARGUMENT;

template <size_t N>
int Request(uint8_t flags, const char* code, uint8_t selector, const uint8_t (&types)[N],
            void* out) {
  if (!out) return kNullOutput;
  leading = selector;
  const ReplyDescription reply{types, uint32_t(N), out};
  return Run(flags, code, kLeadingTable, &leading, kCommandLimitMs, &reply);
}

int Clock(ClockReading* out) {
  return Request(kConfirmed, "#c", 0, kClockTypes, out);
}

int Identity(IdentityReply* out) {
  return Request(kConfirmed, "#v", 0, kIdentityTypes, out);
}

int ErrorNumber(char* out) {
  if (!out) return kNullOutput;
  uint8_t number;
  const int r = Request(kConfirmed, "#n", 0, kErrorNumberTypes, &number);
  if (r == 0) *out = char(number);
  return r;
}

int DbQuery(const char* name, int32_t vatLetter, DbQueryReply* out) {
  if (!out) return kNullOutput;
  // Upper case by hand: the letter is a byte of the printer's code page, not of a C locale.
  const uint8_t letter = uint8_t(vatLetter);
  dbQueryLetter[0] = char(letter >= 'a' && letter <= 'z' ? letter - ('a' - 'A') : letter);
  dbQueryLetter[1] = '\0';  // letter 0 makes an empty text, still ended by '/'
  dbQuery = {name, dbQueryLetter};
  const ReplyDescription reply{kDbQueryTypes, uint32_t(std::size(kDbQueryTypes)), out};
  return Run(kConfirmedWithChecksum, "$g", kDbQueryTable, &dbQuery, kReportLimitMs, &reply);
}

int Status(StatusRecord* out) {
  return Request(kReplyWithChecksum, "#s", 23, kStatusTypes, out);
}

int Status22(StatusRecord* out) {
  return Request(kReplyWithChecksum, "#s", 22, kStatusTypes, out);
}

int Status24(StatusRecord24* out) {
  return Request(kReplyWithChecksum, "#s", 24, kStatus24Types, out);
}

int Status27(StatusRecord27* out, char* replyNumber) {
  const int r = Request(kReplyWithChecksum, "#s", 27, kStatus27Types, out);
  if (r == 0 && replyNumber) *replyNumber = char(Lib().response.ReplyNumber());
  return r;
}

int StatusDate(StatusDateArgs* args) {
  if (!Readable(args)) return PARAM_ERR_ACCESS;
  args->selector = 25;
  return Run(kConfirmed, "#s", kStatusDateTable, args, kCommandLimitMs);
}

int StatusValue(int32_t value) {
  statusValue = {26, value};
  return Run(kConfirmed, "#s", kStatusValueTable, &statusValue, kCommandLimitMs);
}

// The older status request: the reply's shape is known only from its field count, so this one
// sends and receives by itself and picks the description afterwards. A resend asked for in the
// timeout dialog (-22) is left to the caller.
int ExchangeOldStatus(uint8_t* variant, OldStatusRecord* out) {
  Library& lib = Lib();
  leading = 0;
  if (int r = lib.request.Setup(kConfirmed, "#s", sizeof kLeadingTable, kLeadingTable, &leading);
      r != 0) {
    return r;
  }
  if (int r = lib.request.Send(); r != 0) return r;
  if (int r = lib.response.Receive(kConfirmed, true, kCommandLimitMs); r != 0) return r;
  const uint32_t fields = lib.response.FieldCount();
  if (fields < OldStatusFields(1) || fields > OldStatusFields(6) || fields % 2 == 0) return -42;
  const size_t k = (fields - 13) / 2;
  const ReplyDescription reply{kOldStatusTypes[k - 1].data(), fields, out};
  if (int r = lib.response.Decode(kConfirmed, &reply); r != 0) return r;
  *variant = uint8_t(k);
  return 0;
}

int OldStatus(uint8_t* variant, OldStatusRecord* out) {
  if (!variant || !out) return kNullOutput;
  const int r = ExchangeOldStatus(variant, out);
  // No description was set for this exchange; none may be left for the next command either.
  Lib().response.SetReplyDescription(nullptr);
  return r;
}

}  // namespace
}  // namespace paragon::commands

using namespace paragon;

PARAGON_DEFINE_TWINS(ResultCode, LBSENDCK, (ClockReading * out), commands::Clock, (out))
PARAGON_DEFINE_TWINS(ResultCode, LBIDRQ, (IdentityReply * out), commands::Identity, (out))
PARAGON_DEFINE_TWINS(ResultCode, LBERNRQ, (char* errorNumber), commands::ErrorNumber, (errorNumber))
PARAGON_DEFINE_TWINS(ResultCode, LBDBREPRS,
                     (const char* name, int32_t vatLetter, DbQueryReply* out), commands::DbQuery,
                     (name, vatLetter, out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ, (StatusRecord * out), commands::Status, (out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ22, (StatusRecord * out), commands::Status22, (out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ24, (StatusRecord24 * out), commands::Status24, (out))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ27, (StatusRecord27 * out, char* replyNumber),
                     commands::Status27, (out, replyNumber))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ25, (StatusDateArgs * args), commands::StatusDate, (args))
PARAGON_DEFINE_TWINS(ResultCode, LBFSTRQ26, (int32_t value), commands::StatusValue, (value))
PARAGON_DEFINE_TWINS(ResultCode, O_LBFSTRQ, (uint8_t * variant, OldStatusRecord* out),
                     commands::OldStatus, (variant, out))
