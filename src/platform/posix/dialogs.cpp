// Dialogs without a window system: a question on the terminal when a person is there to answer,
// otherwise the answer Cancel at once, so a service never hangs on a question nobody sees.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/text_utf8.h"

namespace paragon::platform {
namespace {
bool PersonAtTerminal() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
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
  std::fprintf(stderr, "\n[%s]\n%s\n", Cp1250ToUtf8(caption).c_str(), Cp1250ToUtf8(text).c_str());
  if (!PersonAtTerminal()) return 0;  // no box could be shown; the text went to stderr
  std::fprintf(stderr, "[OK] ");
  std::fflush(stderr);
  char line[64];
  (void)std::fgets(line, sizeof line, stdin);
  return kAnswerOk;
}

}  // namespace paragon::platform
