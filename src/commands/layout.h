// Bytes the engine reads from an argument record for a descriptor table, and writes into an
// output record for a list of reply type bytes. Records are checked against their tables with
// these at compile time, on every target, whatever the pointer width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/param_desc.h"

namespace paragon::commands {

constexpr size_t SlotBytes(const ParamDesc& d) {
  constexpr size_t kCounted = sizeof(uint32_t) + sizeof(void*);
  switch (d.type & 0x0F) {
    case PT_BYTE:
      return 1;
    case PT_INT:
      return sizeof(int32_t);
    case PT_AMOUNT:
      return 2 * sizeof(void*);
    case PT_TEXT:
    case PT_TEXT_FF:
      return sizeof(void*);
    case PT_BYTES:
    case PT_INTS:
    case PT_AMOUNTS:
    case PT_TEXTS:
    case PT_TEXTS_FF:
      return kCounted;
    default:
      return 0;  // no slot
  }
}

template <size_t N>
constexpr size_t SlotBytes(const ParamDesc (&table)[N]) {
  size_t bytes = 0;
  for (const ParamDesc& d : table) bytes += SlotBytes(d);
  return bytes;
}

constexpr size_t StoredBytes(const uint8_t* types, size_t count) {
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    switch (types[i] & 0x0F) {
      case 0:
        bytes += 1;
        break;
      case 2:
        bytes += sizeof(int32_t);
        break;
      case 4:
      case 6:
      case 8:
        bytes += sizeof(void*);
        break;
      default:
        break;  // consumed, nothing stored
    }
  }
  return bytes;
}

template <size_t N>
constexpr size_t StoredBytes(const uint8_t (&types)[N]) {
  return StoredBytes(types, N);
}

}  // namespace paragon::commands
