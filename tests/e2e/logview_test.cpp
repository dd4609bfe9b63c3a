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
#include <sstream>
#include <thread>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "pty.h"

namespace paragon::testing {
namespace {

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
  setenv("XDG_RUNTIME_DIR", dir, 1);

  const pid_t viewer = fork();
  if (viewer == 0) {
    freopen(out.c_str(), "w", stdout);
    execl(PARAGON_LOGVIEW, PARAGON_LOGVIEW, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string channel = std::string(dir) + "/Tarnik_MailSlot";
  for (int i = 0; i < 100 && !std::filesystem::exists(channel); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  Pty pty;
  Lib().link.port.Log().CloseLiveLog();  // connect afresh, to this viewer
  ASSERT_EQ(Port_LoggingStart(file.c_str()), 0);
  ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0);
  ASSERT_EQ(Send_BEL(), 0);
  ASSERT_EQ(Port_Close(), 0);  // writes the line out and stops logging
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(viewer, SIGTERM);
  int status = 0;
  waitpid(viewer, &status, 0);
  Lib().link.port.Log().CloseLiveLog();
  unsetenv("XDG_RUNTIME_DIR");

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(out), ReadAll(file));
  EXPECT_EQ(ReadAll(file), "\nWritten:\n07 " + std::string(48, ' ') + ".\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace paragon::testing
