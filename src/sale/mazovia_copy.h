// A caller's text copied into a buffer of this library and converted to the printer's code page,
// so that the caller's text stays as it was.
#pragma once

#include <cstddef>
#include <cstring>

#include "convenience/text.h"

namespace paragon::sale {

template <size_t Capacity>
class MazoviaCopy {
 public:
  // A null text counts as empty. A text longer than `limit` (at most Capacity - 1) is not copied
  // at all: fits() tells the caller to send nothing.
  MazoviaCopy(const char* text, size_t limit) {
    static_assert(Capacity > 0);
    const size_t most = limit < Capacity - 1 ? limit : Capacity - 1;
    const size_t length = text ? strnlen(text, most + 1) : 0;
    fits_ = length <= most;
    if (!fits_) return;
    for (size_t i = 0; i < length; ++i) bytes_[i] = convenience::Win2MazChar(text[i]);
    bytes_[length] = '\0';
  }
  MazoviaCopy(const MazoviaCopy&) = delete;
  MazoviaCopy& operator=(const MazoviaCopy&) = delete;

  bool fits() const { return fits_; }
  const char* text() const { return bytes_; }

 private:
  char bytes_[Capacity] = {};
  bool fits_ = false;
};

}  // namespace paragon::sale
