// Checks a split reply against the command's description and writes the values, packed, into
// the caller's record.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/caller_memory.h"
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

// Bytes a reply field of `type` takes in the output record.
size_t StoredBytes(uint8_t type) {
  switch (type & 0x0F) {
    case 0:
      return 1;
    case 2:
      return sizeof(int32_t);
    case 4:
    case 6:
    case 8:
      return sizeof(const char*);
    default:
      return 0;  // consumed, nothing stored
  }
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
  size_t outBytes = 0;
  for (uint32_t i = 0; i < d->count; ++i) outBytes += StoredBytes(d->types[i]);
  uint8_t* out = static_cast<uint8_t*>(d->out);
  if (!caller::Writable(out, outBytes)) return PARAM_ERR_ACCESS;
  const bool alternate = flags & frame_flags::kAlternate;
  for (uint32_t i = 0; i < d->count; ++i) {
    const uint8_t type = d->types[i];
    if (!ClassAccepted(alternate, type, FieldClass(i))) return PARAM_ERR_FORMAT;
    const char* text = FieldText(i);
    int64_t value = 0;
    switch (type & 0x0F) {
      case 0:
        if (!ReadDecimal(text, &value) || value < 0 || value > 255) return PARAGON_ERR_REPLY_NUMBER;
        caller::Store(out, uint8_t(value));
        break;
      case 2:
        if (!ReadDecimal(text, &value)) return PARAGON_ERR_REPLY_NUMBER;
        caller::Store(out, int32_t(value));
        break;
      case 4:
      case 6:
      case 8:
        caller::Store(out, text);
        break;
      default:
        break;
    }
    out += StoredBytes(type);
  }
  return PARAGON_OK;
}

}  // namespace paragon
