// What the tests of the DLL under Wine share: the file and environment reads another program
// would make while the library runs, and the answers nobody at a message box can give.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include "paragon/paragon.h"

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

// What run_with_peers.sh provides (ports, the paper roll), or "" when run without it.
inline const char* FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

// The timeout dialog's answer when nobody can answer it: give up.
inline int PARAGON_CDECL GiveUp(void) {
  return 2;
}

// An amount slot holding its text.
inline AmountArg AmountText(const char* text) {
  return {nullptr, text};
}

}  // namespace paragon::testing
