// Dialogs without a window system: on the terminal when a person is there to answer, otherwise at
// once without a word (the question's answer is Cancel, the message box reports that it could not
// be shown), so a service never hangs on a dialog nobody sees.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/text_utf8.h"

namespace paragon::platform {
namespace {
// The terminal must be ours in the foreground too: a program that reads it from the background
// is stopped until someone brings it forward.
bool PersonAtTerminal() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO) &&
         ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}
}  // namespace

int AskYesNoCancel(const char* caption, const char* text) {
  if (!PersonAtTerminal()) return kAnswerCancel;
  std::fprintf(stderr, "\n[%s]\n%s\n[T]ak / [N]ie / [A]nuluj: ", Cp1250ToUtf8(caption).c_str(),
               Cp1250ToUtf8(text).c_str());
  std::fflush(stderr);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return kAnswerCancel;
  switch (line[0]) {
    case 'T':
    case 't':
      return kAnswerYes;
    case 'N':
    case 'n':
      return kAnswerNo;
    default:
      return kAnswerCancel;
  }
}

int ShowError(const char* caption, const char* text) {
  if (!PersonAtTerminal()) return 0;
  std::fprintf(stderr, "\n[%s]\n%s\n[OK] ", Cp1250ToUtf8(caption).c_str(),
               Cp1250ToUtf8(text).c_str());
  std::fflush(stderr);
  char line[64];
  // Any line is the OK, and so is the end of the input. (A (void) cast does not silence the
  // unused result that Debian's fortified headers declare.)
  [[maybe_unused]] const char* answer = std::fgets(line, sizeof line, stdin);
  return kAnswerOk;
}

}  // namespace paragon::platform
