#include "protocol/dialog.h"

#include "platform/platform.h"

namespace paragon {

// CP1250: "Urządzenie nie odpowiedziało w oczekiwanym czasie. ..."
int PARAGON_CDECL DefaultTimeoutDialog(void) {
  return platform::AskYesNoCancel(
      "Zapytanie",
      "Urz\xb9"
      "dzenie nie odpowiedzia\xb3o w oczekiwanym czasie.\n\nCzy chcesz:\n"
      "- czeka\xe6 dalej na odpowied\x9f (Tak)\n- wys\xb3"
      "a\xe6 ramk\xea ponownie (Nie)\n"
      "- przerwa\xe6 (Anuluj)");
}

}  // namespace paragon
