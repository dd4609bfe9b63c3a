// Memory that callers own: argument records, output records and the arrays they point to. The
// records are packed byte sequences at any address, so the library touches them only by copying
// bytes (never through a typed pointer, which would need alignment), and only after the memory
// probe has found them readable, or writable where the library writes.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

namespace paragon::caller {

// The one byte copy every read and write of caller memory goes through.
inline void Copy(void* to, const void* from, size_t bytes) {
  std::memcpy(to, from, bytes);
}

template <typename T>
T Load(const void* at) {
  T value;
  Copy(&value, at, sizeof value);
  return value;
}

template <typename T>
void Store(void* at, const T& value) {
  Copy(at, &value, sizeof value);
}

// `count` records at `at`; false for a null pointer unless there is nothing to touch.
template <typename T>
bool Readable(const T* at, size_t count = 1) {
  return count == 0 || (at != nullptr && platform::CanRead(at, sizeof(T) * count));
}

template <typename T>
bool Writable(T* at, size_t count = 1) {
  return count == 0 || (at != nullptr && platform::CanWrite(at, sizeof(T) * count));
}

// Copies the caller's record in; false when it is null or cannot be read.
template <typename T>
bool Fetch(const T* record, T* copy) {
  if (!Readable(record)) return false;
  Copy(copy, record, sizeof(T));
  return true;
}

// The same for a record the library writes back with Put: false also when it cannot be written.
template <typename T>
bool FetchWritable(T* record, T* copy) {
  if (!Writable(record)) return false;
  Copy(copy, record, sizeof(T));
  return true;
}

template <typename T>
void Put(T* record, const T& value) {
  Copy(record, &value, sizeof(T));
}

}  // namespace paragon::caller
