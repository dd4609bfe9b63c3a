/*
 * Converts texts between UTF-8 and the two code pages, leaving the tables to the system and to
 * ToPrinter.
 */
#include "receipt/text.h"

#include <paragon/paragon.h>

#include "receipt/printer_text.h"
#include "system/system.h"

namespace paragon::tools {

// The system converts (no table is kept here).
std::string Utf8ToCp1250(std::string_view text) {
  // A system error is passed on as TextError, so that callers have one type to catch.
  try {
    return sys::Utf8ToCp1250(text);
  } catch (const sys::SystemError& e) {
    throw TextError(e.what());
  }
}

std::string Cp1250ToUtf8(std::string_view text) {
  try {
    return sys::Cp1250ToUtf8(text);
  } catch (const sys::SystemError& e) {
    throw TextError(e.what());
  }
}

std::string ToPrinterText(std::string_view utf8) {
  std::string out;
  for (size_t start = 0;;) {
    const size_t end = utf8.find('\n', start);
    // Each line is converted without its break, which is put back below: "a\nb" goes through as
    // "a" and "b". On the last line `end` is npos and substr stops at the end of the text.
    out += ToPrinter(utf8.substr(start, end - start)).bytes;
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace paragon::tools
