// Polish letters on the wire are Mazovia bytes; the paper roll is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vprinter {

// Mazovia text to UTF-8. The 18 Polish letters are decoded; other bytes of 0x80 and above, which
// the printer would print as some other glyph, become U+FFFD so they stand out; control bytes
// become '?'.
std::string MazoviaToUtf8(std::string_view text);

// UTF-8 text (ASCII and the Polish letters) to Mazovia, for tests and for texts the device prints
// by itself. Other characters become '?'.
std::string Utf8ToMazovia(std::string_view text);

// Number of characters (code points) in a UTF-8 text, for column layout.
size_t Utf8Length(std::string_view text);

}  // namespace vprinter
