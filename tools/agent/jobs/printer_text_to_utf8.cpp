#include "agent/jobs/printer_text_to_utf8.h"

#include <paragon/paragon.h>

#include "receipt/text.h"

namespace paragon::agent {

std::string PrinterTextToUtf8(std::string_view text) {
  // The library's own table maps the letters; it stops at a NUL, which a C string never holds.
  std::string cp1250(text.substr(0, text.find('\0')));
  (void)DfMaz2Win(cp1250.data());
  try {
    return tools::Cp1250ToUtf8(cp1250);
  } catch (const tools::TextError&) {
    // A few bytes (0x81, 0x83, 0x88, 0x90, 0x98) mean nothing in CP1250: each alone.
  }
  std::string out;
  for (char c : cp1250) {
    try {
      out += tools::Cp1250ToUtf8(std::string_view(&c, 1));
    } catch (const tools::TextError&) {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

void PrinterTextsToUtf8(nlohmann::ordered_json& value) {
  if (value.is_string()) {
    value = PrinterTextToUtf8(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    for (auto& item : value) PrinterTextsToUtf8(item);
  }
}

}  // namespace paragon::agent
