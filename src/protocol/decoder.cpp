// Checks a split reply against the command's description and writes the values, packed, into
// the caller's record.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "protocol/response_frame.h"

namespace paragon {
namespace {

// "%d" semantics: leading white space and a sign allowed, trailing characters ignored.
bool ReadDecimal(const char* text, int64_t* value) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  *value = v;
  return true;
}

bool ClassAccepted(bool alternate, uint8_t type, uint8_t received) {
  const uint8_t n = type & 0x0F;
  if (alternate) return n == received || received == 2 || n == 4;
  const uint8_t expected = FieldClass(type);
  return received == kClosingFieldClass || expected == received || received == 2 || expected == 4;
}

}  // namespace

int ResponseFrame::Decode(uint8_t flags, const ReplyDescription* d) {
  if (!d || d->count != fieldCount_) return PARAGON_ERR_REPLY_FIELDS;
  const bool alternate = flags & frame_flags::kAlternate;
  uint8_t* out = static_cast<uint8_t*>(d->out);
  for (uint32_t i = 0; i < d->count; ++i) {
    const uint8_t type = d->types[i];
    if (!ClassAccepted(alternate, type, classes_[i])) return PARAM_ERR_FORMAT;
    const char* text = texts_[i].c_str();
    int64_t value = 0;
    switch (type & 0x0F) {
      case 0: {
        if (!ReadDecimal(text, &value) || value < 0 || value > 255) return PARAGON_ERR_REPLY_NUMBER;
        *out++ = uint8_t(value);
        break;
      }
      case 2: {
        if (!ReadDecimal(text, &value)) return PARAGON_ERR_REPLY_NUMBER;
        const int32_t v = int32_t(value);
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
        break;
      }
      case 4:
      case 6:
      case 8:
        std::memcpy(out, &text, sizeof text);
        out += sizeof text;
        break;
      default:
        break;  // consumed, nothing written
    }
  }
  return PARAGON_OK;
}

}  // namespace paragon
