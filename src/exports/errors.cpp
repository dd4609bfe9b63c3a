// Exported error texts and the error message box.
#include "errors/error_message.h"
#include "errors/printer_errors.h"
#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;

namespace {
// The -25 line reads the printer's refusal as it stands now: the next exchange clears it.
int ShowMessage(const char* text, int32_t code) {
  return errors::ShowErrorMessage(text, code, Lib().link.deviceError);
}
}  // namespace

PARAGON_EXPORT int32_t PARAGON_STDCALL DfErrorDescription(int32_t errorNumber, char* text,
                                                          char* extra) {
  return exports::Shield(exports::AlwaysFails<int32_t>(0),
                         [&] { return errors::DescribeError(errorNumber, text, extra); });
}

// The message box may be shown from a timeout dialog callback: it reads the last error only.
PARAGON_EXPORT int32_t PARAGON_CDECL ErrorMessage(const char* text, int32_t code) {
  return exports::Shield(exports::AlwaysFails<int32_t>(0), [&] { return ShowMessage(text, code); });
}
PARAGON_EXPORT int32_t PARAGON_STDCALL p_ErrorMessage(const char* text, int32_t code) {
  return exports::Shield(exports::AlwaysFails<int32_t>(0), [&] { return ShowMessage(text, code); });
}
