// Parameter descriptors: a command's wire format as data.
#pragma once

#include <cstdint>

namespace paragon {

enum ParamType : uint8_t {
  PT_BYTE = 0,
  PT_BYTES = 1,
  PT_INT = 2,
  PT_INTS = 3,
  PT_AMOUNT = 4,
  PT_AMOUNTS = 5,
  PT_TEXT = 6,
  PT_TEXTS = 7,
  PT_TEXT_FF = 8,
  PT_TEXTS_FF = 9,
};

#pragma pack(push, 1)
// 10 bytes. type: low nibble the ParamType, high nibble a class override (0x10-0x40).
struct ParamDesc {
  uint8_t type;
  uint8_t maxLength;
  int32_t limitA;
  int32_t limitB;
};
#pragma pack(pop)
static_assert(sizeof(ParamDesc) == 10);

// Separator class of a field or reply type byte: 0x10-0x4F select 0, 2, 6, 8; any other byte is
// its own class.
constexpr uint8_t FieldClass(uint8_t typeByte) {
  switch (typeByte >> 4) {
    case 1:
      return 0;
    case 2:
      return 2;
    case 3:
      return 6;
    case 4:
      return 8;
    default:
      return typeByte;
  }
}

// FrameFlags bits.
namespace frame_flags {
constexpr uint8_t kRequestChecksum = 0x01;
constexpr uint8_t kReplyChecksum = 0x02;
constexpr uint8_t kWait = 0x04;
constexpr uint8_t kListen = 0x40;  // with kAlternate only
constexpr uint8_t kAlternate = 0x80;
}  // namespace frame_flags

}  // namespace paragon
