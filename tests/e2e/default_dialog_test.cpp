// The default timeout dialog on POSIX: a question on the terminal when a person is there,
// otherwise Cancel at once. Each case runs in a child process with its own standard streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "protocol/dialog.h"
#include "pty.h"

namespace paragon::testing {
namespace {

// Runs the dialog in a child whose stdin and stderr are `in` and `err`; its answer is the exit
// code.
int AnswerInChild(int in, int err) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(in, STDIN_FILENO);
    dup2(err, STDERR_FILENO);
    alarm(5);  // a dialog that waits for an answer nobody gives fails the test instead of hanging
    _exit(DefaultTimeoutDialog());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DefaultDialog, WithoutATerminalAnswersCancelAtOnce) {
  // Input that never comes: only a dialog that does not ask can answer.
  int silent[2];
  ASSERT_EQ(pipe(silent), 0);
  const int devnull = open("/dev/null", O_RDWR);
  EXPECT_EQ(AnswerInChild(silent[0], devnull), 2);
  close(devnull);
  close(silent[0]);
  close(silent[1]);
}

TEST(DefaultDialog, AsksOnTheTerminalInPolish) {
  for (auto [typed, answer] : {std::pair{"N\n", 7}, {"t\n", 6}, {"a\n", 2}}) {
    Pty pty;
    const int slave = open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    pty.Send(typed);  // typed ahead; the terminal keeps it until the question reads it
    EXPECT_EQ(AnswerInChild(slave, slave), answer) << typed;
    const std::string shown = pty.Receive(500);
    EXPECT_NE(shown.find("Zapytanie"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Urz\xC4\x85"
                         "dzenie nie odpowiedzia\xC5\x82o"),
              std::string::npos)
        << "the CP1250 text is shown as UTF-8: " << shown;
    close(slave);
  }
}

}  // namespace
}  // namespace paragon::testing
