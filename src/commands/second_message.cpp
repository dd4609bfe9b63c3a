// The reading of messages: waits for a frame the second family's device sends on its own and
// hands it back as one of six message kinds, in the library's record of that kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "commands/command.h"
#include "commands/layout.h"
#include "commands/second.h"
#include "commands/second_amounts.h"
#include "platform/caller_memory.h"

namespace paragon::commands::second {
namespace {

// Where a message's amounts get their point back.
enum class Point : uint8_t {
  kNone,
  kTwoWhenAsked,  // two decimals under the caller's format flag
  kThreeAlways,   // three decimals whatever the flag
};
constexpr Point N = Point::kNone, T = Point::kTwoWhenAsked, Q = Point::kThreeAlways;

constexpr uint8_t kHTypes[] = {0x00};
constexpr uint8_t kBTypes[] = {0x06};
constexpr uint8_t kSTypes[] = {0x00, 0x00, 0x02, 0x04, 0x04};
constexpr uint8_t kCTypes[] = {0x00, 0x04};
constexpr uint8_t kETypes[] = {0x04, 0x04, 0x00, 0x04, 0x04, 0x04, 0x04, 0x04};
static_assert(StoredBytes(kHTypes) == sizeof(I_MessageH));
static_assert(StoredBytes(kBTypes) == sizeof(I_MessageB));
static_assert(StoredBytes(kSTypes) == sizeof(I_MessageS));
static_assert(StoredBytes(kCTypes) == sizeof(I_MessageC));
static_assert(StoredBytes(kETypes) == sizeof(I_MessageE));

struct MessageKind {
  char code[3];
  std::span<const uint8_t> types;
  std::array<Point, std::size(kETypes)> points;
};
// In the order of the kinds reported to the caller.
constexpr MessageKind kMessageKinds[] = {
    {"*H", kHTypes, {}},
    {"*B", kBTypes, {}},
    {"*S", kSTypes, {N, N, N, T, Q}},
    {"*C", kCTypes, {N, T}},
    {"*E", kETypes, {T, T, N, T, T, T, T, T}},
    {"*X", {}, {}},
};

// The record of kind `kind`; none for "*X".
void* RecordOf(MessageRecords& records, size_t kind) {
  void* const all[] = {&records.h, &records.b, &records.s, &records.c, &records.e, nullptr};
  return all[kind];
}

constexpr int kNullOutput = PARAGON_ERR_ARGUMENT;
constexpr int kUnknownMessage = PARAGON_ERR_ARGUMENT;

}  // namespace

int GetMessage(Link& link, MessageRecords& records, int32_t formatFlag, uint8_t* kindOut,
               void** recordOut) {
  if (!kindOut || !recordOut) return kNullOutput;
  // Checked before a message is taken from the line, so that none is lost for want of room.
  if (!caller::Writable(kindOut) || !caller::Writable(recordOut)) return PARAM_ERR_ACCESS;
  ResponseFrame& response = link.response;
  if (int r = response.Receive(kListening, true, kCommandLimitMs); r != PARAGON_OK) return r;
  for (size_t kind = 0; kind < std::size(kMessageKinds); ++kind) {
    const MessageKind& m = kMessageKinds[kind];
    if (std::strcmp(response.ReplyCode(), m.code) != 0) continue;
    if (!m.types.empty()) {
      const ReplyDescription description{m.types.data(), uint32_t(m.types.size()),
                                         RecordOf(records, kind)};
      if (int r = response.Decode(kAlternateFraming, &description); r != PARAGON_OK) return r;
    }
    caller::Store(kindOut, uint8_t(kind));
    for (uint32_t i = 0; i < m.types.size(); ++i) {
      if (m.points[i] == Point::kThreeAlways) PutPointBack(response, i, kQuantityDecimals);
      if (m.points[i] == Point::kTwoWhenAsked && formatFlag != 0)
        PutPointBack(response, i, kAmountDecimals);
    }
    caller::Store(recordOut, RecordOf(records, kind));
    return PARAGON_OK;
  }
  return kUnknownMessage;
}

}  // namespace paragon::commands::second
