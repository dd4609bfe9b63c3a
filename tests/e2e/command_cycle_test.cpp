// One command's whole round trip over a real pseudo-terminal: frame out, confirmation back, ENQ
// confirmation, with the POSIX backend's real time-outs.
#include <gtest/gtest.h>

#include <thread>

#include "exports/library.h"
#include "paragon/paragon.h"
#include "protocol/execute.h"
#include "pty.h"

namespace paragon::testing {
namespace {

constexpr ParamDesc kOneByte[] = {{PT_BYTE, 0, 0, 0}};

TEST(CommandCyclePty, FeedCommandIsSentConfirmedAndCheckedByEnq) {
  Pty pty;
  ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0);
  std::string frame, enq;
  std::thread device([&] {
    frame = pty.Receive(2000);
    pty.Send("\x1bP0#Z#l\x1b\\");
    enq = pty.Receive(2000);
    pty.Send("\x64");
  });
  const uint8_t lines = 3;
  ASSERT_EQ(Lib().link.request.Setup(0x05, "#l", sizeof kOneByte, kOneByte, &lines), 0);
  EXPECT_EQ(Cmd_Execute(Lib().link, kCommandLimitMs), 0);
  device.join();
  EXPECT_EQ(frame, "\x1bP3#l83\x1b\\");
  EXPECT_EQ(enq, "\x05");
  EXPECT_EQ(Port_Close(), 0);
}

}  // namespace
}  // namespace paragon::testing
