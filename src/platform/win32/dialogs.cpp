// The default dialogs: message boxes owned by no window.
#include <windows.h>

#include "platform/platform.h"

namespace paragon::platform {

int AskYesNoCancel(const char* caption, const char* text) {
  return ::MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONQUESTION);
}

int ShowError(const char* caption, const char* text) {
  return ::MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

}  // namespace paragon::platform
