// The serial link over a real pseudo-terminal with the POSIX backend and real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "pty.h"
#include "wait.h"

namespace paragon::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The tests open the slave end through the library and act as the device on the master end. Some
// go through the exported functions, others call the library's port object directly to measure its
// read limits. Times come from a steady clock and are cut to whole milliseconds, so the lower
// bounds sit slightly under the nominal limits.
long MsSince(Clock::time_point start) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The pseudo-terminal is a member, so it outlives TearDown and the port closes while the line
// still exists.
class PtyLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0); }
  void TearDown() override { (void)Port_Close(); }
  Pty pty;
};

TEST_F(PtyLinkTest, StatusQueryIsAnsweredByThePeer) {
  // The query blocks until it is answered, so the device needs its own thread.
  std::thread device([&] {
    if (pty.Receive(2000) == "\x05") pty.Send("\x64");
  });
  CashRegisterStatus s{};
  EXPECT_EQ(GetStatus_CashRegister(&s), 0);
  device.join();
  // 0x64 is binary 0110 0100: of the low four bits only bit 2 is set.
  EXPECT_EQ(s.Bit2, 1);
  EXPECT_EQ(s.Bit3 + s.Bit1 + s.Bit0, 0);
}

TEST_F(PtyLinkTest, ReadEndsTwentyMillisecondsAfterTheLastByte) {
  pty.Send("123456789");
  const int port = DescriptorOf(pty.path());
  ASSERT_GE(port, 0);
  // Timing starts once all nine bytes have arrived, so delivery is not counted.
  ASSERT_TRUE(WaitUntil([&] { return UnreadBytes(port) == 9; })) << "the bytes reached the port";
  uint8_t buf[16];
  uint32_t got = 0;
  const auto start = Clock::now();
  // Asking for 16 with 9 waiting means that silence must end the read; the total limit would be
  // 340 ms.
  ASSERT_EQ(Lib().link.port.Read(16, &got, buf), 0);
  const long elapsed = MsSince(start);
  EXPECT_EQ(got, 9u);
  EXPECT_GE(elapsed, 18);
  EXPECT_LT(elapsed, 150) << "the total limit (20 + 20 * 16 ms) must not be what ended the read";
}

TEST_F(PtyLinkTest, ReadByteGivesUpAfterItsLimit) {
  uint8_t byte;
  const auto start = Clock::now();
  EXPECT_EQ(Lib().link.port.ReadByte(300, &byte), -20);
  const long elapsed = MsSince(start);
  EXPECT_GE(elapsed, 295);
  EXPECT_LT(elapsed, 600);
}

TEST_F(PtyLinkTest, SecondOpenOfTheSameLineIsRefused) {
  EXPECT_EQ(Port_Open(pty.path().c_str(), 9600), -1);
  ASSERT_EQ(Port_Close(), 0);
  // The port is closed first, so that this refusal concerns the name and not a port already open.
  EXPECT_EQ(Port_Open("/nonexistent/tty", 9600), -4);
  EXPECT_EQ(Port_Open(pty.path().c_str(), 12345), -9) << "an unsupported speed is refused";
}

// The port asks the driver for low latency at open; a driver without that setting refuses the
// request, and the port must open and work all the same.
TEST(PtyWithoutLowLatency, OpensAndAnswers) {
  Pty pty;
  const int fd = open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  serial_struct serial{};
  // Probes for the precondition: the driver must reject the serial settings request.
  const bool refused = ioctl(fd, TIOCGSERIAL, &serial) != 0;
  close(fd);
  ASSERT_TRUE(refused) << "this test needs a line without the low-latency setting";

  ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0);
  pty.Send("7");
  uint8_t byte = 0;
  EXPECT_EQ(Lib().link.port.ReadByte(2000, &byte), 0);
  EXPECT_EQ(byte, '7');
  EXPECT_EQ(Port_Close(), 0);
}

}  // namespace
}  // namespace paragon::testing
