// What every printer command function does: set up the request from its descriptor table and
// record, optionally describe the reply, and run the execution cycle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/execute.h"
#include "protocol/param_desc.h"

namespace paragon::commands {

// FrameFlags in use by the command tables.
constexpr uint8_t kConfirmedWithChecksum = 0x05;  // request checksum, ENQ confirmation
constexpr uint8_t kConfirmed = 0x04;              // no checksum, ENQ confirmation (or data reply)
constexpr uint8_t kReplyWithChecksum = 0x06;      // data reply carrying a checksum
// The second family: code first, checksums both ways, a bad answer asked for again (NAK), and
// the answer itself is the confirmation. Listening waits for a frame the device sends on its own.
constexpr uint8_t kAlternateFraming = 0x87;
constexpr uint8_t kListening = 0xC7;

// Every command function takes the Link it runs on as its first argument (the exported
// functions pass Lib().link); its working records live on its stack for the one call.
// A table of `count` descriptors, also one assembled at run time.
inline int RunTable(Link& link, uint8_t flags, const char* code, const ParamDesc* table,
                    size_t count, const void* record, uint32_t limitMs,
                    const ReplyDescription* reply = nullptr) {
  const uint32_t bytes = uint32_t(count * sizeof(ParamDesc));
  if (int r = link.request.Setup(flags, code, bytes, table, record); r != PARAGON_OK) return r;
  link.response.SetReplyDescription(reply);
  return Cmd_Execute(link, limitMs);
}

template <size_t N>
int Run(Link& link, uint8_t flags, const char* code, const ParamDesc (&table)[N],
        const void* record, uint32_t limitMs, const ReplyDescription* reply = nullptr) {
  return RunTable(link, flags, code, table, N, record, limitMs, reply);
}

// A command without parameters.
inline int RunBare(Link& link, uint8_t flags, const char* code, uint32_t limitMs,
                   const ReplyDescription* reply = nullptr) {
  return RunTable(link, flags, code, nullptr, 0, nullptr, limitMs, reply);
}

// Two optional texts that go together: exactly one of them given is refused with
// PARAGON_ERR_PAIR.
inline bool OnlyOneOf(const void* a, const void* b) {
  return (a == nullptr) != (b == nullptr);
}

// Descriptor shorthands for the tables.
constexpr ParamDesc Byte(int32_t min = 0, int32_t max = 0) {
  return {PT_BYTE, 0, min, max};
}
constexpr ParamDesc Bytes(int32_t min = 0, int32_t max = 0) {
  return {PT_BYTES, 0, min, max};
}
constexpr ParamDesc Int(uint8_t override = 0) {
  return {uint8_t(PT_INT | override), 0, 0, 0};
}
constexpr ParamDesc Text(uint8_t maxLength = 0, uint8_t override = 0) {
  return {uint8_t(PT_TEXT | override), maxLength, 0, 0};
}
constexpr ParamDesc Texts(uint8_t maxLength = 0) {
  return {PT_TEXTS, maxLength, 0, 0};
}
constexpr ParamDesc TextFF(uint8_t maxLength = 0) {
  return {PT_TEXT_FF, maxLength, 0, 0};
}
constexpr ParamDesc Amount(uint8_t maxLength, int32_t intDigits, int32_t fracDigits,
                           uint8_t override = 0) {
  return {uint8_t(PT_AMOUNT | override), maxLength, intDigits, fracDigits};
}
constexpr ParamDesc Amounts(uint8_t maxLength, int32_t intDigits, int32_t fracDigits,
                            uint8_t override = 0) {
  return {uint8_t(PT_AMOUNTS | override), maxLength, intDigits, fracDigits};
}

// Text slots of the working records, by the override nibbles of the descriptors.
constexpr uint8_t kEndsWithSlash = 0x20;
constexpr uint8_t kEndsWithCr = 0x30;

}  // namespace paragon::commands
