// The one conversion from UTF-8 to the bytes the printer prints, for every tool.
//
// The printer's code page (Mazovia) holds printable ASCII and the 18 Polish letters; any other
// byte prints as some other letter. So a text is brought into that set first, by this table:
//
//   kept as they are    printable ASCII (0x20-0x7E) and ą ć ę ł ń ó ś ź ż Ą Ć Ę Ł Ń Ó Ś Ź Ż
//   spaces              no-break, en, em, thin, narrow and other Unicode spaces -> ' '
//   dropped             soft hyphen, zero-width space and joiners, byte-order mark
//   dashes              hyphen, non-breaking hyphen, figure/en/em dash, minus sign -> '-'
//   quotes              ‘ ’ ‚ ‛ ′ ‹ › -> '\'';  “ ” „ ‟ ″ « » -> '"'
//   others              … -> "...", • -> '*', · -> '.', × -> 'x', € -> "EUR"
//   Latin letters       with other diacritics to their base letters (ü -> u, é -> e, Ø -> O,
//                       ř -> r); ß -> ss, æ -> ae, œ -> oe, þ -> th, ĳ -> ij; a combining mark
//                       makes a Polish letter with its base where it can (e + U+0328 -> ę),
//                       else it is dropped
//   refused             control characters (NUL included), every other character, and bytes
//                       that are not UTF-8
//
// Every character printed is one byte on the printer, so lengths are counted after this.
#pragma once

#include <string>
#include <string_view>

#include "receipt/text_error.h"

namespace paragon::tools {

struct PrinterText {
  std::string printed;  // UTF-8: the text as the paper will show it
  std::string bytes;    // the printer's code page, one byte for each character printed
};

// Throws TextError naming the character refused (e.g. "the character '😀' (U+1F600) cannot be
// printed") or the byte where the text stops being UTF-8.
PrinterText ToPrinter(std::string_view utf8);

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
size_t FirstInvalidUtf8(std::string_view text);

}  // namespace paragon::tools
