// CP1250 texts shown where only UTF-8 can be displayed (terminal dialogs, tools).
#pragma once

#include <string>
#include <string_view>

namespace paragon::platform {
std::string Cp1250ToUtf8(std::string_view text);
}  // namespace paragon::platform
