// Texts between the terminal (UTF-8), the library's messages (CP1250) and the paper (the
// printer's code page, printer_text.h).
#pragma once

#include <string>
#include <string_view>

#include "receipt/text_error.h"

namespace paragon::tools {

// Throws TextError naming the text when it holds a character CP1250 lacks.
std::string Utf8ToCp1250(std::string_view text);
std::string Cp1250ToUtf8(std::string_view text);

// UTF-8 in, the printer's code page out (printer_text.h), line breaks kept. Throws TextError.
std::string ToPrinterText(std::string_view utf8);

}  // namespace paragon::tools
