// Caller records that a command reads or rewrites itself, before the serializer's guarded walk
// over them: a bad pointer must become PARAM_ERR_ACCESS like any other unreadable record.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace paragon::commands {

template <typename T>
bool Readable(const T* record, size_t count = 1) {
  return count == 0 || (record != nullptr && platform::CanRead(record, sizeof(T) * count));
}

}  // namespace paragon::commands
