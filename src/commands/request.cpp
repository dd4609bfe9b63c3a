// Status and identification requests: the clock "#c", identification "#v", error number "#n",
// the article query "$g" and the status request "#s" in its forms.
#include "commands/request.h"

#include <array>
#include <cstddef>

#include "commands/command.h"
#include "commands/layout.h"
#include "platform/caller_memory.h"

namespace paragon::commands {
namespace {

static_assert(sizeof(ClockReading) == 6);
static_assert(sizeof(StatusDateArgs) == 7);

// The requests carry one leading number (the "#s" selector, else 0) from an all-zero table.
constexpr ParamDesc kLeadingTable[] = {Byte()};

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

template <size_t N>
int Request(Link& link, uint8_t flags, const char* code, uint8_t selector,
            const uint8_t (&types)[N], void* out) {
  if (!out) return PARAGON_ERR_ARGUMENT;
  const ReplyDescription reply{types, uint32_t(N), out};
  return Run(link, flags, code, kLeadingTable, &selector, kCommandLimitMs, &reply);
}

}  // namespace

// The reply's shape is known only from its field count, so the older status request sends and
// receives by itself, without the execution cycle.
int RequestOldStatus(Link& link) {
  const uint8_t selector = 0;
  if (int r = link.request.Setup(kConfirmed, "#s", sizeof kLeadingTable, kLeadingTable, &selector);
      r != PARAGON_OK) {
    return r;
  }
  if (int r = link.request.Send(); r != PARAGON_OK) return r;
  return link.response.Receive(kConfirmed, true, kCommandLimitMs);
}

namespace {

// Picks the description after the reply has arrived.
int ExchangeOldStatus(Link& link, uint8_t* variant, OldStatusRecord* out) {
  if (int r = RequestOldStatus(link); r != PARAGON_OK) return r;
  const uint32_t fields = link.response.FieldCount();
  if (fields < OldStatusFields(1) || fields > OldStatusFields(6) || fields % 2 == 0) {
    return PARAGON_ERR_REPLY_FIELDS;
  }
  const size_t k = (fields - OldStatusFields(0)) / 2;
  const ReplyDescription reply{kOldStatusTypes[k - 1].data(), fields, out};
  if (int r = link.response.Decode(kConfirmed, &reply); r != PARAGON_OK) return r;
  caller::Store(variant, uint8_t(k));
  return PARAGON_OK;
}

}  // namespace

int Clock(Link& link, ClockReading* out) {
  return Request(link, kConfirmed, "#c", 0, kClockTypes, out);
}

int Identity(Link& link, IdentityReply* out) {
  return Request(link, kConfirmed, "#v", 0, kIdentityTypes, out);
}

int ErrorNumber(Link& link, char* out) {
  return Request(link, kConfirmed, "#n", 0, kErrorNumberTypes, out);
}

int DbQuery(Link& link, const char* name, int32_t vatLetter, DbQueryReply* out) {
  if (!out) return PARAGON_ERR_ARGUMENT;
  // Upper case by hand: the letter is a byte of the printer's code page, not of a C locale.
  const uint8_t letter = uint8_t(vatLetter);
  // Letter 0 makes an empty text, still ended by '/'.
  const char text[2] = {char(letter >= 'a' && letter <= 'z' ? letter - ('a' - 'A') : letter), '\0'};
  const DbQueryRecord record{name, text};
  const ReplyDescription reply{kDbQueryTypes, uint32_t(std::size(kDbQueryTypes)), out};
  return Run(link, kConfirmedWithChecksum, "$g", kDbQueryTable, &record, kReportLimitMs, &reply);
}

int Status(Link& link, StatusRecord* out) {
  return Request(link, kReplyWithChecksum, "#s", 23, kStatusTypes, out);
}

int Status22(Link& link, StatusRecord* out) {
  return Request(link, kReplyWithChecksum, "#s", 22, kStatusTypes, out);
}

int Status24(Link& link, StatusRecord24* out) {
  return Request(link, kReplyWithChecksum, "#s", 24, kStatus24Types, out);
}

int Status27(Link& link, StatusRecord27* out, char* replyNumber) {
  if (replyNumber && !caller::Writable(replyNumber)) return PARAM_ERR_ACCESS;
  const int r = Request(link, kReplyWithChecksum, "#s", 27, kStatus27Types, out);
  if (r == PARAGON_OK && replyNumber) caller::Store(replyNumber, char(link.response.ReplyNumber()));
  return r;
}

// The selector is sent as 25, and written back so into the caller's record.
int StatusDate(Link& link, StatusDateArgs* args) {
  StatusDateArgs record;
  if (!caller::FetchWritable(args, &record)) return PARAM_ERR_ACCESS;
  record.selector = 25;
  caller::Put(args, record);
  return Run(link, kConfirmed, "#s", kStatusDateTable, &record, kCommandLimitMs);
}

int StatusValue(Link& link, int32_t value) {
  const StatusValueRecord record{26, value};
  return Run(link, kConfirmed, "#s", kStatusValueTable, &record, kCommandLimitMs);
}

int OldStatus(Link& link, uint8_t* variant, OldStatusRecord* out) {
  if (!variant || !out) return PARAGON_ERR_ARGUMENT;
  if (!caller::Writable(variant)) return PARAM_ERR_ACCESS;
  const int r = ExchangeOldStatus(link, variant, out);
  // No description was set for this exchange; none may be left for the next command either.
  link.response.SetReplyDescription(nullptr);
  return r;
}

}  // namespace paragon::commands
