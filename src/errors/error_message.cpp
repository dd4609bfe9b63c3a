/*
 * Builds the Polish text for a result code and shows it in an error box. ComposeErrorMessage joins
 * the caller's text with the line from Explanation, and ShowErrorMessage passes the joined text to
 * the platform. The texts are CP1250 bytes written as escapes.
 */
#include "errors/error_message.h"

#include <cstdio>

#include "platform/platform.h"
#include "protocol/link.h"

namespace paragon::errors {
namespace {

// "Błąd !"
constexpr const char* kCaption =
    "B\xb3\xb9"
    "d !";

// The argument and reply code families, shown in hexadecimal.
bool IsStructured(int32_t code) {
  // The upper 16 bits must match exactly. A small negative code such as -20 is 0xFFFFFFEC, which
  // masks to 0xFFFF0000 and so counts as plain.
  switch (uint32_t(code) & 0xFFFF0000u) {
    case 0xC0000000u:
    case 0xD0000000u:
    case 0xE0000000u:
    case 0xF0000000u:
      return true;
    default:
      return false;
  }
}

// Only commands of the printer's own code families can have been refused by it.
bool NamesCommand(char first) {
  return first == '$' || first == '*' || first == '#';
}

std::string Explanation(int32_t code, uint32_t deviceError) {
  char line[64];
  if (code == PARAGON_ERR_DEVICE) {
    const DeviceErrorParts refusal = SplitDeviceError(deviceError);
    // With no recognisable command the explanation is empty, and the message is the caller's text
    // alone.
    if (!NamesCommand(refusal.command1)) return {};
    // "( Rozkaz:%c%c  Kod błędu:%d )"
    std::snprintf(line, sizeof line,
                  "\n( Rozkaz:%c%c  Kod b\xb3\xea"
                  "du:%d )",
                  refusal.command1, refusal.command2, int(refusal.number));
    return line;
  }
  if (code == PARAGON_ERR_NO_ANSWER) return "\n( Brak odpowiedzi )";
  // "( Wewnętrzny kod błędu: ... )"
  if (IsStructured(code)) {
    // The literal is split before "du" because a hex escape takes in every hex digit that follows,
    // and d is one. A structured code always fills the eight digits, since its top digit is C to
    // F.
    std::snprintf(line, sizeof line,
                  "\n( Wewn\xeatrzny kod b\xb3\xea"
                  "du: 0x%8X )",
                  unsigned(code));
  } else {
    std::snprintf(line, sizeof line,
                  "\n( Wewn\xeatrzny kod b\xb3\xea"
                  "du: %d )",
                  int(code));
  }
  return line;
}

}  // namespace

std::string ComposeErrorMessage(const char* text, int32_t code, uint32_t deviceError) {
  return std::string(text ? text : "") + Explanation(code, deviceError);
}

int ShowErrorMessage(const char* text, int32_t code, uint32_t deviceError) {
  // The composed string is a temporary that lives until the end of this full expression, so its
  // pointer stays valid during the call.
  return platform::ShowError(kCaption, ComposeErrorMessage(text, code, deviceError).c_str());
}

}  // namespace paragon::errors
