// The error message box a caller can show for any result code.
#pragma once

#include <cstdint>
#include <string>

namespace paragon::errors {

// The caller's text (null counts as empty) and a second line that explains `code`: for -25 the
// command and number of the printer's refusal in `deviceError` (nothing when it names no
// command), for -20 "Brak odpowiedzi", for anything else the code itself, in hexadecimal for the
// structured families. CP1250.
std::string ComposeErrorMessage(const char* text, int32_t code, uint32_t deviceError);

// ErrorMessage: the composed message in an error box captioned "Błąd !" with one OK button; 1
// when the user closed it, 0 when it could not be shown.
int ShowErrorMessage(const char* text, int32_t code, uint32_t deviceError);

}  // namespace paragon::errors
