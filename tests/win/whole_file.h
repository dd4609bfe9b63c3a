// Reads a whole (small) file through Win32, as another program would while the library runs.
#pragma once

#include <windows.h>

#include <string>

namespace paragon::testing {

// "<cannot open>" while somebody holds the file without sharing it for reading.
inline std::string ReadWholeFile(const std::string& path) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
  std::string text(4096, '\0');
  DWORD got = 0;
  const bool ok = ReadFile(h, text.data(), DWORD(text.size()), &got, nullptr);
  CloseHandle(h);
  text.resize(ok ? got : 0);
  return text;
}

}  // namespace paragon::testing
