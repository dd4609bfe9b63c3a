/*
 * Traffic through the port is recorded as lines of hex and text, and the tests compare the text of
 * the resulting file. Write and Read in the fixture move bytes over the fake wire. Bytes gather in
 * a pending line that goes out when it holds sixteen, when the direction changes, or when the log
 * is flushed, stopped or closed with the port. The live-log tests receive the same lines through a
 * socket whose address follows XDG_RUNTIME_DIR, so they close the old channel before they change
 * that variable.
 */
#include <stdlib.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/fake/wire.h"
#include "port_fixture.h"

namespace paragon::testing {
namespace {

using fake::Hex;

#ifndef _WIN32
// Points the live-log channel at a test directory for the scope's duration.
class ScopedRuntimeDir {
 public:
  explicit ScopedRuntimeDir(const std::string& dir) {
    // Copied into a string at once, since the setenv below may invalidate the pointer that getenv
    // returned.
    if (const char* old = getenv("XDG_RUNTIME_DIR")) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~ScopedRuntimeDir() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  // Empty means the variable was not set, which is restored with unsetenv rather than as an empty
  // value.
  std::optional<std::string> saved_;
};
#endif

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TrafficLogTest : public OpenPortTest {
 protected:
  void SetUp() override {
    OpenPortTest::SetUp();
#ifdef _WIN32
    dir_ = ::testing::TempDir() + "paragon-log-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
#else
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/paragon-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
#endif
    path_ = dir_ + "/traffic.log";
  }
  void TearDown() override {
    OpenPortTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string Log() {
    return ReadFile(path_);
  }
  void Write(std::string_view bytes) {
    ASSERT_EQ(port().Write(uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data())),
              0);
  }
  void Read(std::string_view bytes) {
    wire.Deliver(bytes);
    // Room for 64 bytes, so callers must pass no more.
    uint8_t buf[64];
    uint32_t got;
    ASSERT_EQ(port().Read(uint32_t(bytes.size()), &got, buf), 0);
    ASSERT_EQ(got, bytes.size());
  }
  std::string dir_, path_;
};

TEST_F(TrafficLogTest, FrameAndAnswerGiveTwoHeadedBlocks) {
  ASSERT_EQ(Port_LoggingStart(path_.c_str()), 0);
  Write(Hex("1B 50 33 23 6C 38 33 1B 5C"));
  // The change of direction ends the nine-byte line early: its seven unused places take 21 spaces,
  // plus 3 before the text. The answer's own line is written out by the stop.
  Read("\x1bP0#Z");
  ASSERT_EQ(Port_LoggingStop(), 0);
  EXPECT_EQ(Log(),
            "\nWritten:\n"
            "1B 50 33 23 6C 38 33 1B 5C " +
                std::string(21 + 3, ' ') +
                ".P3#l83.\\\n"
                "\nRead:\n"
                "1B 50 30 23 5A " +
                std::string(33 + 3, ' ') + ".P0#Z\n");
  EXPECT_EQ(Port_LoggingStop(), -1);
}

// Windows keeps others out of the log file while it is open, so this one reads it only on POSIX.
#ifndef _WIN32
TEST_F(TrafficLogTest, LinesHoldSixteenBytesAndWritesShareThem) {
  ASSERT_EQ(Port_LoggingStart(path_.c_str()), 0);
  Write("ABCDEFGHIJKLMNOPQRST");  // 20 bytes: one full line at once
  EXPECT_EQ(Log(),
            "\nWritten:\n"
            "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50    ABCDEFGHIJKLMNOP\n");
  Write("UV");  // continues the pending line under the same header
  ASSERT_EQ(port().Log().FlushLine(), 0);
  // The first 78 characters are the header (10) and the full line (48 of hex, 3 spaces, 16 of
  // text, a line feed). What follows is QRST, left over from the first write, joined by UV.
  EXPECT_EQ(Log().substr(78), "51 52 53 54 55 56 " + std::string(30 + 3, ' ') + "QRSTUV\n");
  EXPECT_EQ(port().Log().FlushLine(), 0) << "nothing pending";
}
#endif

TEST_F(TrafficLogTest, CharacterColumnShowsOnlyPrintableBytes) {
  ASSERT_EQ(Port_LoggingStart(path_.c_str()), 0);
  // The bytes sit on both edges of the printable range: 0x20 and 0x7E are shown, while their
  // neighbours 0x1F and 0x7F become dots.
  Write(std::string("\x7f\x80 ~\x1f", 5));
  ASSERT_EQ(Port_LoggingStop(), 0);
  EXPECT_EQ(Log(), "\nWritten:\n7F 80 20 7E 1F " + std::string(33 + 3, ' ') + ".. ~.\n");
}

TEST_F(TrafficLogTest, ReadsBeforeAnyWriteHaveNoHeaderAndStartEmptiesTheFile) {
  { std::ofstream(path_) << "old contents"; }
  ASSERT_EQ(Port_LoggingStart(path_.c_str()), 0);
  EXPECT_EQ(Port_LoggingStart(path_.c_str()), -1);
  // Logging begins as if already reading, so reads get their first header after a write.
  Read("ok");
  ASSERT_EQ(Port_LoggingStop(), 0);
  EXPECT_EQ(Log(), "6F 6B " + std::string(42 + 3, ' ') + "ok\n");
}

TEST_F(TrafficLogTest, StartFailuresAndCloseStopsLogging) {
  EXPECT_EQ(Port_LoggingStart(nullptr), -3);
  EXPECT_EQ(Port_LoggingStart((dir_ + "/missing/dir/log").c_str()), -3);
  EXPECT_EQ(Port_LoggingStop(), -1) << "a failed start leaves logging off";
  ASSERT_EQ(p_Port_LoggingStart(path_.c_str()), 0);
  Write("x");
  // No stop is called before this; closing the port must itself write out the pending byte.
  ASSERT_EQ(Port_Close(), 0);
  EXPECT_EQ(Port_LoggingStop(), -1);
  EXPECT_EQ(Log(), "\nWritten:\n78 " + std::string(45 + 3, ' ') + "x\n");
}

// A file that accepts a given number of writes and refuses the rest.
class FailingFile : public platform::OutputFile {
 public:
  explicit FailingFile(int okWrites, std::string* sink) : ok_(okWrites), sink_(sink) {}
  bool Write(const void* data, size_t count) override {
    // With okWrites 3 the counter is 3, 2 and 1 for the accepted calls and 0 at the fourth, which
    // is refused like those after it.
    if (ok_-- <= 0) return false;
    sink_->append(static_cast<const char*>(data), count);
    return true;
  }

 private:
  int ok_;
  // Not owned: the string must outlive the last write that can be accepted.
  std::string* sink_;
};

TEST_F(TrafficLogTest, FailingFileReportsMinusSevenButNeverStallsTheLine) {
  std::string sink;
  // LF, header and LF succeed; every line write fails.
  ASSERT_EQ(port().Log().Start(std::make_unique<FailingFile>(3, &sink)), 0);
  Write(std::string(40, 'A'));  // two full lines fail on the way; recording goes on
  // Eight of the 40 bytes are still pending; the flush reports their failure, while Write returned
  // 0 despite the two lost lines.
  EXPECT_EQ(port().Log().FlushLine(), -7);
  EXPECT_EQ(port().Log().FlushLine(), 0) << "the failed line was dropped, nothing is pending";
  EXPECT_EQ(sink, "\nWritten:\n");
  // A header that cannot be written fails the operation that moved the bytes, after the move.
  wire.Deliver("Z");
  uint8_t byte = 0;
  // Going from writing to reading calls for a new header, and the file refuses it.
  EXPECT_EQ(port().ReadByte(100, &byte), -7);
  EXPECT_EQ(byte, 'Z') << "the byte was received even though the log missed it";
  EXPECT_EQ(wire.PendingInbound(), 0u) << "the byte itself was taken from the line";
}

// The POSIX live-log channel; the Windows mailslot has its own test with the Win32 backend.
#ifndef _WIN32
TEST_F(TrafficLogTest, LiveViewerReceivesHeadersAndLinesAsSeparateMessages) {
  port().Log().CloseLiveLog();
  ScopedRuntimeDir runtime(dir_);
  int viewer = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = platform::LiveLogAddress();
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  // Bound before logging starts, as the log looks for a viewer then and a later one would miss the
  // first messages.
  ASSERT_EQ(bind(viewer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  ASSERT_EQ(Port_LoggingStart(path_.c_str()), 0);
  Write("AB");
  ASSERT_EQ(Port_LoggingStop(), 0);

  std::vector<std::string> messages;
  char buf[256];
  ssize_t n;
  // MSG_DONTWAIT ends the loop with -1 once the queue is empty instead of blocking. One recv
  // returns one datagram, so the borders between messages are kept.
  while ((n = recv(viewer, buf, sizeof buf, MSG_DONTWAIT)) >= 0)
    messages.emplace_back(buf, size_t(n));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "\n", "Written:", "41 42 " + std::string(42 + 3, ' ') + "AB"}));
  close(viewer);
  port().Log().CloseLiveLog();
}

// A viewer bound to the channel, as paragon-logview binds it.
class TestViewer {
 public:
  TestViewer() {
    fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", platform::LiveLogAddress().c_str());
    // A socket file outlives its socket, and bind fails if the path exists.
    unlink(addr.sun_path);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~TestViewer() {
    close(fd_);
    // Looks the address up again, so a viewer must be destroyed before the ScopedRuntimeDir that
    // set it. Declaring the viewer after it in the test ensures that.
    unlink(platform::LiveLogAddress().c_str());
  }
  bool bound() const { return bound_; }
  // Everything received so far, one message after another.
  std::string Received() {
    std::string all;
    char buf[256];
    ssize_t n;
    while ((n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) >= 0) all.append(buf, size_t(n));
    return all;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

TEST_F(TrafficLogTest, LiveViewerThatComesLaterOrRestartsIsReached) {
  port().Log().CloseLiveLog();
  ScopedRuntimeDir runtime(dir_);
  ASSERT_EQ(Port_LoggingStart(path_.c_str()), 0);  // nobody watches yet
  auto line = [&](std::string_view bytes) {
    Write(bytes);
    ASSERT_EQ(port().Log().FlushLine(), 0);
  };
  {
    TestViewer first;
    ASSERT_TRUE(first.bound());
    line("AB");
    EXPECT_EQ(first.Received(), "") << "looked for at most once a second, not for every line";
    wire.Advance(TrafficLog::kViewerRetryMs);
    line("CD");
    EXPECT_NE(first.Received().find("CD"), std::string::npos) << "found a second later";
  }
  {
    TestViewer second;  // a new viewer on the same channel
    ASSERT_TRUE(second.bound());
    line("EF");
    EXPECT_NE(second.Received().find("EF"), std::string::npos) << "reached at once";
  }
  line("GH");  // nobody there
  TestViewer third;
  // The search for GH found nobody and started a new one-second wait, so this line passes the
  // third viewer by although it is bound.
  line("IJ");
  EXPECT_EQ(third.Received(), "");
  wire.Advance(TrafficLog::kViewerRetryMs);
  line("KL");
  EXPECT_NE(third.Received().find("KL"), std::string::npos);
  ASSERT_EQ(Port_LoggingStop(), 0);
  EXPECT_NE(Log().find("AB"), std::string::npos) << "the file has every line";
  port().Log().CloseLiveLog();
}

TEST_F(TrafficLogTest, LiveLogRefusesALinkPlantedInPlaceOfTheChannel) {
  port().Log().CloseLiveLog();
  ScopedRuntimeDir runtime(dir_);
  const std::string sock = platform::LiveLogAddress();
  // The path must still be free, as symlink fails on an existing name. /dev/null exists, so the
  // null result is not due to a dangling link.
  ASSERT_EQ(symlink("/dev/null", sock.c_str()), 0);
  EXPECT_EQ(platform::ConnectLiveLog(), nullptr);
}
#endif

}  // namespace
}  // namespace paragon::testing
