// Texts for the printer: Polish letters between the Windows code page CP1250, in which callers
// hold their texts, and the Mazovia code page, in which the printer prints them; and a text
// padded to a field.
#pragma once

#include <cstdint>

namespace paragon::convenience {

// The Mazovia byte of a CP1250 Polish letter; any other byte comes back unchanged.
char Win2MazChar(char c);
// The whole text converted in place; each returns its argument. Converting twice is not
// harmless: four bytes are letters in both code pages, with different meanings.
char* Win2Maz(char* text);
char* Maz2Win(char* text);

// The text padded with `fill` to `width` characters and placed by `align` (0 left, 1 right,
// 2 centred; any other value places nothing); then the last position of the field gets `last` in
// any case, so a right-aligned text loses its last character and a longer text keeps its length
// but gets `last` at width - 1 (a zero there cuts it). Width 0 has no last position: the text
// stays as it is. The buffer must hold width + 1 bytes when the text is shorter.
char* FillField(char* text, uint8_t width, uint8_t align, char fill, char last);

}  // namespace paragon::convenience
