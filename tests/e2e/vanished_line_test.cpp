// A line that goes away while the library waits for an answer (the device end of the
// pseudo-terminal closed) ends the reception at once with a read error, in every framing,
// without spinning: before the answer and in the middle of a frame.
#include <gtest/gtest.h>

#include "child.h"
#include "exports/library.h"
#include "paragon/paragon.h"
#include "pty.h"
#include "wait.h"

namespace paragon::testing {
namespace {

struct VanishCase {
  const char* name;
  uint8_t flags;
  const char* sentBefore;  // what the device sends before it hangs up
};

TEST(VanishedLine, EndsTheReceptionAtOnceInEveryFraming) {
  const VanishCase cases[] = {
      {"standard framing, before the answer", 0x04, ""},
      {"standard framing, in the middle of a frame", 0x04, "\x1bP1#Z"},
      {"alternate framing, in the middle of a frame", 0x87, "\x1bP#Z"},
      {"listening, before a frame", 0xC7, ""},
      {"listening, in the middle of a frame", 0xC7, "\x1bP*H12"},
  };
  for (const VanishCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_EQ(Port_Open(pty.path().c_str(), 9600), 0);
    const ChildOutcome outcome = RunInChild(
        3000,
        [&] {
          close(pty.master());  // only the parent's end keeps the line up
          return Lib().link.response.Receive(c.flags, true, 7000);
        },
        [&](pid_t child) {
          // Hang up once the child has taken what was sent and waits for more.
          pty.Send(c.sentBefore);
          const int port = DescriptorOf(pty.path());
          EXPECT_TRUE(WaitUntil([&] { return UnreadBytes(port) == 0 && WaitsInPoll(child); }));
          pty.HangUp();
        });
    EXPECT_TRUE(outcome.value.has_value()) << "still receiving after the line went away";
    EXPECT_EQ(outcome.value.value_or(PARAGON_OK), PARAGON_ERR_PORT_READ);
    EXPECT_LT(outcome.waitedMs, 1000);
    EXPECT_LT(outcome.cpuSeconds, 0.5) << "the wait must not spin";
    EXPECT_EQ(Port_Close(), 0);
  }
}

}  // namespace
}  // namespace paragon::testing
