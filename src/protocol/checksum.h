// The frame checksum: 0xFF XOR-ed with every byte after ESC 'P' up to the checksum, carried as
// two upper-case hexadecimal digits. Requests and replies use the same one.
#pragma once

#include <cstdint>

namespace paragon {

constexpr uint8_t FrameChecksum(const uint8_t* begin, const uint8_t* end) {
  uint8_t sum = 0xFF;
  for (const uint8_t* p = begin; p < end; ++p) sum ^= *p;
  return sum;
}

constexpr char kChecksumDigits[] = "0123456789ABCDEF";

// The value of one checksum digit; either case is read. -1 for any other byte.
constexpr int ChecksumDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace paragon
