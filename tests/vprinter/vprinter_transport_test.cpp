// The device on its transports: the fake wire under the library's own port, a pseudo-terminal,
// and the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "device_fixture.h"
#include "exports/library.h"
#include "paragon/paragon.h"
#include "vprinter/pty_server.h"
#include "vprinter/second_device.h"
#include "vprinter/wire_peer.h"

// POSIX leaves it to the program to declare this variable; it hands the test's environment to the
// spawned process.
extern char** environ;

namespace vprinter::testing {
namespace {

using Clock = std::chrono::steady_clock;

// One answer frame, read byte by byte so that the virtual clock moves only as far as it must.
std::string PortRead(paragon::SerialPort& port) {
  std::string out;
  uint8_t b = 0;
  // An answer ends with ESC and a backslash. The size test comes first because size() - 2 would
  // wrap round on a shorter string.
  while (out.size() < 2 || out.compare(out.size() - 2, 2, "\x1B\\") != 0) {
    // A byte that does not come within 7000 ms ends the loop, and the caller's comparison then
    // fails on the partial text.
    if (port.ReadByte(7000, &b) != 0) break;
    out += char(b);
  }
  return out;
}

void PortWrite(paragon::SerialPort& port, const std::string& bytes) {
  ASSERT_EQ(port.Write(uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data())), 0);
}

TEST(VPrinterWireTest, LibraryPortTalksToTheDeviceWithItsTiming) {
  paragon::fake::Wire wire;
  Device device;
  WirePeer peer(device);
  wire.Attach(&peer);
  ASSERT_EQ(Port_Open("COM1", 9600), 0);
  // The raw frames go through the library's own port, so they share the line and its flow control
  // with the exported functions called in between.
  paragon::SerialPort& port = paragon::Lib().link.port;

  CashRegisterStatus status{};
  ASSERT_EQ(GetStatus_CashRegister(&status), 0);
  EXPECT_EQ(status.Bit2, 1);

  device.faults().delayedAnswers = 1;
  device.faults().delayMs = 3000;
  uint64_t sent = wire.Now();
  PortWrite(port, Frame("1$h"));
  EXPECT_EQ(PortRead(port), Frame("0#Z$h", false));
  // The wait passes on the wire's virtual clock. The answer may come no earlier than the 3000 ms
  // delay, and the 100 ms above it leave room for the bytes themselves.
  EXPECT_GE(wire.Now() - sent, 3000u);
  EXPECT_LT(wire.Now() - sent, 3100u);
  EXPECT_TRUE(device.state().receipt);

  // The pause after an answer holds the library's next write back.
  device.faults().xoffMs = 2000;
  sent = wire.Now();
  PortWrite(port, Frame("3#l"));
  EXPECT_EQ(PortRead(port), Frame("0#Z#l", false));
  // The answer itself is not held up; the 2000 ms show only when GetStatus_CashRegister has to
  // write again.
  EXPECT_LT(wire.Now() - sent, 100u);
  ASSERT_EQ(GetStatus_CashRegister(&status), 0);
  EXPECT_GE(wire.Now() - sent, 2000u);

  // An answer trickling in byte by byte on the virtual clock.
  device.faults().trickles = 1;
  sent = wire.Now();
  PortWrite(port, Frame("3#l"));
  EXPECT_EQ(PortRead(port), Frame("0#Z#l", false));
  // The whole answer takes more than 5000 ms, yet it is read completely because the 7000 ms limit
  // applies to each byte separately.
  EXPECT_GT(wire.Now() - sent, 5000u);
  (void)Port_Close();
}

// Reads from `fd` until `count` bytes came or `ms` passed.
std::string ReadFrom(int fd, size_t count, int ms) {
  std::string out;
  // The deadline is fixed once, so bytes arriving slowly do not extend the wait.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p{fd, POLLIN, 0};
    // The remaining time is checked before poll because a negative timeout would make it wait
    // without end.
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
    char buf[64];
    // Never more than the missing bytes are taken, so whatever follows stays in the terminal for
    // the next call.
    const ssize_t n = read(fd, buf, std::min(sizeof buf, count - out.size()));
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

int OpenRaw(const std::string& path) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  if (fd >= 0 && tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);  // no IXON: the XOFF and XON bytes reach the test
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

TEST(VPrinterPtyTest, DeviceAnswersOverAPseudoTerminalWithXoffAndXon) {
  Device device;
  PtyServer server(device);
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Run(stop); });
  const int fd = OpenRaw(server.path());
  ASSERT_GE(fd, 0);

  WriteAll(fd, "\x05");
  EXPECT_EQ(ReadFrom(fd, 1, 1000), "\x64");
  // The serving thread uses the device at the same time, so while it runs the faults are set
  // through WithDevice and not directly.
  server.WithDevice([](Device& d) { d.faults().xoffMs = 150; });
  WriteAll(fd, Frame("1$h"));
  const std::string answer = Frame("0#Z$h", false);
  // The one byte beyond the answer is XOFF, which opens the pause; XON, read below, ends it.
  EXPECT_EQ(ReadFrom(fd, answer.size() + 1, 1000), answer + "\x13");
  const auto paused = Clock::now();
  EXPECT_EQ(ReadFrom(fd, 1, 1000), "\x11");
  // The pause is 150 ms, but the measurement starts only when the test has read XOFF, so a shorter
  // lower bound allows for that delay.
  EXPECT_GE(Clock::now() - paused, std::chrono::milliseconds(100));
  WriteAll(fd, "\x05");
  // 0x6C is the 0x64 from before plus bit 0x08 for the receipt opened meanwhile.
  EXPECT_EQ(ReadFrom(fd, 1, 1000), "\x6C");

  close(fd);
  stop = true;
  serving.join();
  // The state is read directly only after the join, when no other thread touches the device.
  EXPECT_TRUE(device.state().receipt);
}

TEST(VPrinterPtyTest, SecondDeviceSendsItsMessagesUnasked) {
  SecondDevice device;
  PtyServer server(device);
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Run(stop); });
  const int fd = OpenRaw(server.path());
  ASSERT_GE(fd, 0);

  // The template argument gives the callback the second family's type, which has QueueMessage.
  EXPECT_EQ(server.WithDevice<SecondDevice>(
                [](SecondDevice& d) { return d.QueueMessage("*B", {"5901234123457"}); }),
            "");
  const std::string message = Frame("*B5901234123457\n", true);
  // The test has written nothing so far, so the frame can only have been sent on the device's own
  // account.
  EXPECT_EQ(ReadFrom(fd, message.size(), 1000), message);
  WriteAll(fd, "\x15");
  EXPECT_EQ(ReadFrom(fd, message.size(), 1000), message) << "sent again on NAK";

  close(fd);
  stop = true;
  serving.join();
}

TEST(VPrinterProgramTest, RejectsBadOptionsWithAMessage) {
  for (const char* args : {"--generation middle", "--device third", "--error-mode 4",
                           "--fault 'silence x'", "--paper", "--nonsense"}) {
    SCOPED_TRACE(args);
    // The command goes through a shell, which removes the quotes around 'silence x' and joins the
    // error output to the pipe that is read here.
    const std::string command = std::string(VPRINTER_PROGRAM) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // The buffer starts as zeros and fread leaves its last byte alone, so it can be printed as a
    // string on failure.
    char buf[256] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    const int status = pclose(p);
    // pclose returns a wait status, so a normal exit is checked before its code, which is 2 for
    // bad options.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(std::string(buf, n).find("paragon-vprinter: "), std::string::npos) << buf;
  }
  EXPECT_EQ(std::system((std::string(VPRINTER_PROGRAM) + " --help >/dev/null").c_str()), 0);
}

TEST(VPrinterProgramTest, ServesOnItsLinkUntilTerminated) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/vprinter-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/printer", paper = std::string(dir) + "/paper.txt";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // With /dev/null as its input the program cannot take lines from the terminal the tests run in.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const char* argv[] = {VPRINTER_PROGRAM, "--generation", "old",         "--link",
                        link.c_str(),     "--paper",      paper.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(
      posix_spawn(&pid, VPRINTER_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The child keeps its own copy of the write end. With this one closed, the pipe reports its end
  // if the program dies early, and the loop below stops instead of waiting.
  close(out[1]);

  std::string firstLine;
  // The program prints its terminal's path as the first line, so a complete line also tells that
  // the link can be opened. Reading single bytes leaves later output in the pipe.
  while (firstLine.find('\n') == std::string::npos) {
    const std::string more = ReadFrom(out[0], 1, 3000);
    if (more.empty()) break;
    firstLine += more;
  }
  const int fd = OpenRaw(link);
  ASSERT_GE(fd, 0) << firstLine;
  char target[256] = {};
  // readlink adds no terminating zero; the zeroed buffer and the size less one provide it.
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(firstLine, std::string(target) + "\n");

  // An old device refuses "23#s", so this answer proves that the --generation option took effect.
  WriteAll(fd, Frame("23#s", false));
  const std::string refusal = Frame("4#Z#s", true);
  EXPECT_EQ(ReadFrom(fd, refusal.size(), 2000), refusal) << "the old generation";
  WriteAll(fd, Frame("0#i5.00/"));
  const std::string confirmed = Frame("0#Z#i", false);
  EXPECT_EQ(ReadFrom(fd, confirmed.size(), 2000), confirmed);
  close(fd);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // SIGTERM has to lead to an orderly exit with code 0, not to death by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st {};
  // lstat looks at the link itself; stat would also fail on a link left behind whose terminal is
  // gone.
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link is removed at exit";
  // The paper file is read after the process has ended, when everything it wrote is there.
  std::ifstream file(paper);
  std::stringstream roll;
  roll << file.rdbuf();
  EXPECT_NE(roll.str().find("WPŁATA DO KASY"), std::string::npos) << roll.str();
  close(out[0]);
  // rmdir removes only an empty directory, so the paper file has to go first.
  std::remove(paper.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace vprinter::testing
