// Texts the printer sends (its serial number, amounts, rates) arrive in its own code page:
// CP1250 with the Polish letters in their Mazovia places. JSON holds UTF-8 only, and the JSON
// library throws on anything else, so every such text is converted before it reaches an answer.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace paragon::agent {

// Valid UTF-8 whatever the bytes: Mazovia letters mapped, CP1250 decoded, a byte neither code
// page defines becomes U+FFFD.
std::string PrinterTextToUtf8(std::string_view text);

// Every string value in `value`, at any depth, through PrinterTextToUtf8.
void PrinterTextsToUtf8(nlohmann::ordered_json& value);

}  // namespace paragon::agent
