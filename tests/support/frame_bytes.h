// Frames as they travel on the line, written out by the tests themselves (the library and the
// virtual printer have their own code for this, which the tests check).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace paragon::testing {

// 0xFF XOR every byte of the body.
inline uint8_t FrameSum(std::string_view body) {
  uint8_t sum = 0xFF;
  for (unsigned char c : body) sum ^= c;
  return sum;
}

// ESC 'P' body [two upper-case checksum digits] ESC '\'.
inline std::string FrameBytes(std::string_view body, bool checksum) {
  std::string frame = "\x1bP" + std::string(body);
  if (checksum) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", FrameSum(body));
    frame += digits;
  }
  return frame + "\x1b\\";
}

}  // namespace paragon::testing
