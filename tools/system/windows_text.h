// Text between the tools' UTF-8 and Windows' UTF-16, and the system's words for an error code:
// for the Windows backend and the Windows-only parts of the tools.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace paragon::tools::sys {

std::string Narrow(std::wstring_view wide);
std::wstring Widen(std::string_view text);
// The system's message for `code`, without its closing full stop and line end.
std::string ErrorText(DWORD code);

}  // namespace paragon::tools::sys
