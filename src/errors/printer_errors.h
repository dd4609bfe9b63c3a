// The printer's error numbers as the Polish texts shown to users (CP1250).
#pragma once

#include <cstddef>
#include <cstdint>

namespace paragon::errors {

// The text of a printer error number; only its low 8 bits count, and numbers without a text of
// their own (10, 12, above 51) share "Błąd nieudokumentowany".
const char* PrinterErrorText(int32_t errorNumber);

// The longest text with its terminating zero (number 20).
constexpr size_t kPrinterErrorTextSize = 142;

// DfErrorDescription: the text of the number into `text` (kPrinterErrorTextSize bytes at most),
// an empty text into `extra`, which has nothing more to say. Always 1.
int32_t DescribeError(int32_t errorNumber, char* text, char* extra);

}  // namespace paragon::errors
