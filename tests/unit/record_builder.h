// Argument records and descriptors written out slot by slot, as a caller lays them out: packed,
// with native-width pointers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "paragon/paragon.h"
#include "protocol/param_desc.h"

namespace paragon::testing {

constexpr ParamDesc D(uint8_t type, uint8_t maxLength = 0, int32_t a = 0, int32_t b = 0) {
  return ParamDesc{type, maxLength, a, b};
}

struct Record {
  std::vector<uint8_t> bytes;
  Record& Raw(const void* p, size_t n) {
    // Grown and copied into rather than insert()ed: GCC 12 at -O2 warns (-Wnonnull) that the
    // insert into an empty vector might copy from a null pointer.
    const size_t at = bytes.size();
    bytes.resize(at + n);
    std::memcpy(bytes.data() + at, p, n);
    return *this;
  }
  Record& Byte(uint8_t v) { return Raw(&v, 1); }
  Record& Int(int32_t v) { return Raw(&v, 4); }
  Record& Ptr(const void* p) { return Raw(&p, sizeof p); }
  Record& Text(const char* p) { return Ptr(p); }
  Record& Array(uint32_t count, const void* items) { return Raw(&count, 4).Ptr(items); }
  Record& Amount(AmountConverter converter, const void* source) {
    const AmountArg a{converter, source};
    return Raw(&a, sizeof a);
  }
  Record& Amount(const char* text) { return Amount(nullptr, text); }
};

}  // namespace paragon::testing
