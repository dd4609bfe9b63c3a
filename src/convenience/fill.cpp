// A text padded in place to a field of fixed width.
#include <cstring>

#include "convenience/text.h"

namespace paragon::convenience {
namespace {
enum Align : uint8_t { kLeft = 0, kRight = 1, kCentre = 2 };
}

char* FillField(char* text, uint8_t width, uint8_t align, char fill, char last) {
  if (!text || width == 0) return text;
  const size_t length = std::strlen(text);
  if (width > length) {
    char kept[256];  // shorter than width, which is at most 255
    std::memcpy(kept, text, length);
    std::memset(text, fill, width);
    text[width] = '\0';
    if (align <= kCentre) {
      const size_t start = align == kLeft    ? 0
                           : align == kRight ? width - length
                                             : width / 2 - length / 2;  // halves rounded down
      std::memcpy(text + start, kept, length);
    }
  }
  text[width - 1] = last;
  return text;
}

}  // namespace paragon::convenience
