// The default dialogs on POSIX: the timeout question and the error message box, on the terminal
// when a person is there (the program holds it in the foreground), otherwise answered at once
// without a word. Each case runs in a child process with its own standard streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "paragon/paragon.h"
#include "protocol/dialog.h"
#include "pty.h"

namespace paragon::testing {
namespace {

enum class Terminal { kNone, kForeground, kBackground };

[[noreturn]] void AnswerAndExit(int (*dialog)(), int in, int err) {
  dup2(in, STDIN_FILENO);
  dup2(err, STDERR_FILENO);
  alarm(5);  // a dialog that waits for an answer nobody gives fails the test instead of hanging
  _exit(dialog());
}

// A child stopped for reading its terminal from the background counts as a failure, -1.
int ExitCode(pid_t child) {
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `dialog` in a child; its answer is the exit code. Without a terminal, input never comes
// and output goes nowhere. With one, the child starts a session of its own on the pseudo-terminal
// `path`, which so becomes its controlling terminal; a process of a second group in that session
// has it in the background.
int AnswerInChild(int (*dialog)(), Terminal terminal, const std::string& path = "") {
  const pid_t child = fork();
  if (child != 0) return ExitCode(child);
  if (terminal == Terminal::kNone) {
    int silent[2];
    if (pipe(silent) != 0) _exit(100);
    AnswerAndExit(dialog, silent[0], open("/dev/null", O_RDWR));
  }
  setsid();
  const int tty = open(path.c_str(), O_RDWR);
  if (tty < 0) _exit(101);
  if (terminal == Terminal::kForeground) AnswerAndExit(dialog, tty, tty);
  const pid_t background = fork();
  if (background == 0) {
    setpgid(0, 0);
    AnswerAndExit(dialog, tty, tty);
  }
  _exit(ExitCode(background));
}

int Question() {
  return DefaultTimeoutDialog();
}
int ErrorBox() {
  return ErrorMessage("Drukarka nie odpowiada", PARAGON_ERR_NO_ANSWER);
}

TEST(DefaultDialog, WithoutATerminalAnswersCancelAtOnce) {
  EXPECT_EQ(AnswerInChild(Question, Terminal::kNone), 2);
}

TEST(DefaultDialog, AsksOnTheTerminalInPolish) {
  for (auto [typed, answer] : {std::pair{"N\n", 7}, {"t\n", 6}, {"a\n", 2}}) {
    Pty pty;
    pty.Send(typed);  // typed ahead; the terminal keeps it until the question reads it
    EXPECT_EQ(AnswerInChild(Question, Terminal::kForeground, pty.path()), answer) << typed;
    const std::string shown = pty.Receive(500);
    EXPECT_NE(shown.find("Zapytanie"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Urz\xC4\x85"
                         "dzenie nie odpowiedzia\xC5\x82o"),
              std::string::npos)
        << "the CP1250 text is shown as UTF-8: " << shown;
  }
}

TEST(DefaultDialog, InTheBackgroundAnswersCancelWithoutAWord) {
  Pty pty;
  EXPECT_EQ(AnswerInChild(Question, Terminal::kBackground, pty.path()), 2);
  EXPECT_EQ(pty.Receive(200), "");
}

TEST(ErrorMessageBox, ShowsTheMessageOnTheTerminalUntilEnter) {
  Pty pty;
  pty.Send("\n");
  EXPECT_EQ(AnswerInChild(ErrorBox, Terminal::kForeground, pty.path()), 1) << "OK";
  const std::string shown = pty.Receive(500);
  for (const char* part : {"[B\xC5\x82\xC4\x85"
                           "d !]",
                           "Drukarka nie odpowiada\r\n( Brak odpowiedzi )", "[OK]"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part << " not in: " << shown;
  }
}

TEST(ErrorMessageBox, WithoutATerminalInTheForegroundCannotBeShown) {
  EXPECT_EQ(AnswerInChild(ErrorBox, Terminal::kNone), 0);
  Pty pty;
  EXPECT_EQ(AnswerInChild(ErrorBox, Terminal::kBackground, pty.path()), 0);
  EXPECT_EQ(pty.Receive(200), "");
}

}  // namespace
}  // namespace paragon::testing
