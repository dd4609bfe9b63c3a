/*
 * Each conversion asks Windows for the needed length first, then fills a string of exactly that
 * size. System messages arrive as UTF-16 and go through the same narrowing, with the bare number
 * as fallback when no message is found.
 */
#include "system/windows_text.h"

namespace paragon::tools::sys {

std::string Narrow(std::wstring_view wide) {
  // The API treats a zero length as an error, so empty input never reaches it.
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string said = n ? Narrow(std::wstring_view(text, n)) : "error " + std::to_string(code);
  // The system allocated this buffer; it may be released only after Narrow has copied it.
  if (text) LocalFree(text);
  while (!said.empty() &&
         (said.back() == '\n' || said.back() == '\r' || said.back() == '.' || said.back() == ' ')) {
    said.pop_back();
  }
  return said;
}

}  // namespace paragon::tools::sys
