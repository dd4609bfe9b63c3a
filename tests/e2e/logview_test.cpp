// The live log viewer receives what the library logs, as the log file shows it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "pty.h"
#include "wait.h"

namespace paragon::testing {
namespace {

// The tests start the real viewer as a child process with its output sent to a file, let the
// library log one byte sent to a pseudo-terminal, and compare the viewer's output with the
// expected log text. The viewer's channel file in XDG_RUNTIME_DIR signals that it is ready, so
// logging starts only after that file appears. The library's live log connection outlives a single
// test, hence the CloseLiveLog calls before and after. ReadAll gives an empty string for a file
// that does not exist yet, so it can be polled.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogView, ShowsTheTrafficLogLive) {
  char dir[] = "/tmp/paragon-logview-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/viewer.txt";
  const std::string file = std::string(dir) + "/traffic.log";
  // Set before the fork, so that the viewer inherits the same directory.
  setenv("XDG_RUNTIME_DIR", dir, 1);

  const pid_t viewer = fork();
  if (viewer == 0) {
    // The redirected standard output survives the exec, so the viewer writes straight to the file.
    freopen(out.c_str(), "w", stdout);
    execl(PARAGON_LOGVIEW, PARAGON_LOGVIEW, static_cast<char*>(nullptr));
    // Reached only if the exec fails; _exit keeps the child from running the test program's exit
    // handlers.
    _exit(127);
  }
  const std::string channel = std::string(dir) + "/Tarnik_MailSlot";
  // A failure here does not end the test, so the viewer is still stopped and reaped below.
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(channel); }))
      << "the viewer made no channel";

  Pty pty;
  Lib().link.port.Log().CloseLiveLog();  // connect afresh, to this viewer
  ASSERT_EQ(Port_LoggingStart(file.c_str()), 0);
  ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0);
  ASSERT_EQ(Send_BEL(), 0);
  ASSERT_EQ(Port_Close(), 0);  // writes the line out and stops logging
  // The viewer runs on its own schedule, so its output is polled before it is told to stop.
  EXPECT_TRUE(WaitUntil([&] { return ReadAll(out) == ReadAll(file); })) << "the viewer showed it";
  kill(viewer, SIGTERM);
  int status = 0;
  waitpid(viewer, &status, 0);
  Lib().link.port.Log().CloseLiveLog();
  unsetenv("XDG_RUNTIME_DIR");

  // An exit with status 0 means that the viewer handled SIGTERM rather than being killed by it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(out), ReadAll(file));
  // Send_BEL puts the single byte 07 on the line; being unprintable, it appears as a dot in the
  // text column.
  EXPECT_EQ(ReadAll(file), "\nWritten:\n07 " + std::string(48, ' ') + ".\n");
  std::filesystem::remove_all(dir);
}

// A viewer started in the background; `blockStop` starts it with SIGTERM blocked, so that a
// SIGTERM sent before it waits is still pending when it does.
pid_t StartViewer(const std::string& out, bool blockStop = false) {
  const pid_t viewer = fork();
  if (viewer == 0) {
    // The signal mask survives the exec, and setting it in the child leaves the test process
    // unaffected.
    if (blockStop) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGTERM);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    freopen(out.c_str(), "w", stdout);
    execl(PARAGON_LOGVIEW, PARAGON_LOGVIEW, static_cast<char*>(nullptr));
    _exit(127);
  }
  return viewer;
}

// The channel's file, once it exists and differs from `other`.
std::optional<ino_t> WaitForChannel(const std::string& channel, std::optional<ino_t> other = {}) {
  std::optional<ino_t> found;
  WaitUntil([&] {
    struct stat st;
    // With no `other` given, the comparison holds for any inode, so the first file found is
    // accepted.
    if (lstat(channel.c_str(), &st) == 0 && st.st_ino != other) found = st.st_ino;
    return found.has_value();
  });
  return found;
}

// True when the process ended by itself before the deadline; otherwise it is killed.
bool Ends(pid_t pid, int* status) {
  // WNOHANG makes each poll return at once, and the poll that sees the end also reaps the child,
  // so no second wait is needed.
  if (WaitUntil([&] { return waitpid(pid, status, WNOHANG) == pid; })) return true;
  kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  return false;
}

// Gives each test a fresh runtime directory, so that a channel left by one viewer cannot be
// mistaken for another's.
class LogViewers : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/paragon-logview-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    channel_ = dir_ + "/Tarnik_MailSlot";
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, channel_;
};

// With SIGTERM blocked from the start, the signal stays pending however early it arrives, which
// makes the race between signal and wait repeatable.
TEST_F(LogViewers, AStopSignalThatCameBeforeTheWaitEndsTheViewer) {
  const pid_t viewer = StartViewer(dir_ + "/out.txt", true);
  ASSERT_TRUE(WaitForChannel(channel_));
  kill(viewer, SIGTERM);  // pending until the viewer waits
  int status = 0;
  EXPECT_TRUE(Ends(viewer, &status)) << "the viewer went on waiting";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(channel_)) << "its own channel goes with it";
}

TEST_F(LogViewers, AViewerThatStopsLeavesTheChannelOfTheOneStartedAfterIt) {
  const std::string out = dir_ + "/second.txt";
  const pid_t first = StartViewer(dir_ + "/first.txt");
  const std::optional<ino_t> firstChannel = WaitForChannel(channel_);
  ASSERT_TRUE(firstChannel);
  const pid_t second = StartViewer(out);
  // The path exists already, so only a changed inode shows that the second viewer has replaced the
  // file. Stopping the first one earlier would not test the takeover.
  ASSERT_TRUE(WaitForChannel(channel_, firstChannel)) << "the second viewer took the channel";
  kill(first, SIGTERM);
  int status = 0;
  ASSERT_TRUE(Ends(first, &status));
  EXPECT_TRUE(std::filesystem::exists(channel_)) << "the second viewer's channel was removed";

  Pty pty;
  // Drops any connection to an earlier viewer, so that the log goes to the second one.
  Lib().link.port.Log().CloseLiveLog();
  ASSERT_EQ(Port_LoggingStart((dir_ + "/traffic.log").c_str()), 0);
  ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0);
  ASSERT_EQ(Send_BEL(), 0);
  ASSERT_EQ(Port_Close(), 0);
  const std::string shown = "\nWritten:\n07 " + std::string(48, ' ') + ".\n";
  EXPECT_TRUE(WaitUntil([&] { return ReadAll(out) == shown; })) << "the second viewer showed it";
  kill(second, SIGTERM);
  EXPECT_TRUE(Ends(second, &status));
  Lib().link.port.Log().CloseLiveLog();
  // Read again after the exit, to show that stopping added nothing to the output.
  EXPECT_EQ(ReadAll(out), shown);
}

}  // namespace
}  // namespace paragon::testing
