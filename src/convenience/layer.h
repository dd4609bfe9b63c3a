// What every Df function shares: plain arguments in, a truth value out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "paragon/paragon.h"
#include "protocol/request_frame.h"

namespace paragon::convenience {

// 1 when the command was carried out, 0 for any other result: the layer passes no code on.
constexpr int32_t Done(int result) {
  return result == PARAGON_OK ? 1 : 0;
}

// An amount in hundredths, sent as text through the library's converter. The slot points at
// the value, which must outlive the command; in a caller's array it may lie at any address, so
// the value is pointed at, never read here (the converter copies its bytes).
inline AmountArg Hundredths(const uint32_t* amount) {
  return {&AmountToText, amount};
}

// Copies a text with its terminating zero into a caller's buffer of `capacity` bytes (at least
// 1), cut short where it would not fit: outputs without a size argument never get more than the
// size the header promises.
// CopiedBytes tells how many bytes that writes, so that they can be probed first.
inline size_t CopiedBytes(const char* text, size_t capacity) {
  return strnlen(text, capacity - 1) + 1;
}
inline void CopyText(char* destination, const char* text, size_t capacity) {
  const size_t length = strnlen(text, capacity - 1);
  std::memcpy(destination, text, length);
  destination[length] = '\0';
}

}  // namespace paragon::convenience
