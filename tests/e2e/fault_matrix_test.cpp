// Faults of the line, the printer and the system, one table, against the virtual printer on a
// pseudo-terminal through the public functions: each gives its documented result within its
// documented time (generous margins), without spinning, and the library works again afterwards.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forwarding_line.h"
#include "platform/native.h"
#include "vprinter_link.h"
#include "wait.h"

namespace paragon::e2e {
namespace {

using testing::DescriptorOf;
using testing::UnreadBytes;
using testing::WaitUntil;

// The real line, except that every write reports only half its bytes sent (and sends only those).
class ShortWrites final : public platform::LineFactory {
 public:
  std::unique_ptr<platform::SerialLine> Open(const char* name) override {
    auto line = platform::native::OpenSerialLine(name);
    return line ? std::make_unique<Line>(std::move(line)) : nullptr;
  }

 private:
  class Line final : public platform::ForwardingLine {
   public:
    using ForwardingLine::ForwardingLine;
    bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
      return ForwardingLine::Write(data, count - count / 2, written);
    }
  };
};

// Another program holding the line: a child process that opened it with the library.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const char opened = Port_Open(path.c_str(), 9600) == 0 ? '1' : '0';
      (void)!write(ready[1], &opened, 1);
      pause();
      _exit(0);
    }
    char opened = '0';
    (void)!read(ready[0], &opened, 1);
    holds_ = opened == '1';
    close(ready[0]);
    close(ready[1]);
  }
  ~OtherProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

struct World {
  std::unique_ptr<PtyLink> line;
  ShortWrites shortWrites;
  std::unique_ptr<OtherProgram> other;
  template <class F>
  void Faults(F&& f) {
    line->WithDevice([&](Device& d) { f(d.faults()); });
  }
};

struct FaultCase {
  const char* name;
  std::function<void(World&)> arrange;
  std::function<int()> call;
  int result;
  long minMs, maxMs;
  std::function<void(World&)> recover;  // what a program does next: nothing, or as here
};

StatusRecord g_status;
ClockReading g_clock;
std::string g_heldPath;  // the line of the case under way

long ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The call gave up after its frame went out: the printer still answers it (or goes on sending
// what it had begun), and that answer must be off the line before the next command, or it would
// pass for that command's answer. The next command discards what waits at the port.
void AwaitAbandonedAnswer(World& w) {
  EXPECT_TRUE(WaitUntil([&] {
    return w.line->WithDevice([](Device& d) { return d.counters().frames; }) > 0 &&
           w.line->Unsent() == 0;
  })) << "the printer's answer left the line";
  const int port = DescriptorOf(w.line->path());
  EXPECT_TRUE(WaitUntil([&] { return UnreadBytes(port) > 0; })) << "it reached the port";
}

void NewLine(World& w) {
  (void)Port_Close();
  w.line.reset();
  w.line = std::make_unique<PtyLink>();
}

void ReopenPlain(World& w) {
  (void)Port_Close();
  platform::SetLineFactory(nullptr);
  ASSERT_EQ(Port_Open(w.line->path().c_str(), 9600), 0);
}

TEST(FaultMatrix, EachFaultGivesItsResultInTimeAndTheLibraryGoesOn) {
  auto feed = [] { return LBFEED(1); };
  const FaultCase cases[] = {
      {"silence: no answer within 7 s, the dialog gives up",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.silentFrames = 1; }); }, feed,
       PARAGON_ERR_NO_ANSWER, 6900, 9500, nullptr},
      {"an answer trickling past 5 s",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.trickles = 1; }); }, feed,
       PARAGON_ERR_INCOMPLETE, 4900, 7000, AwaitAbandonedAnswer},
      {"garbage before the frame",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.garbageFirstByte = 1; }); }, feed,
       PARAGON_ERR_BAD_START, 0, 1500, AwaitAbandonedAnswer},
      {"a bad checksum",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.badChecksums = 1; }); },
       [] { return LBFSTRQ(&g_status); }, PARAGON_ERR_CHECKSUM, 0, 2000, nullptr},
      {"status bytes before the answer",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.statusBytes = 3; }); }, feed, PARAGON_OK,
       0, 2000, nullptr},
      {"XOFF holding our output for 2 s",
       [](World& w) {
         w.Faults([](vprinter::Faults& f) { f.xoffMs = 2000; });
         ASSERT_EQ(LBSENDCK(&g_clock), 0);  // its answer is followed by XOFF
       },
       feed, PARAGON_OK, 1000, 4500, nullptr},
      {"the line closed before the answer",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.hangUpAfter = 0; }); }, feed,
       PARAGON_ERR_PORT_READ, 0, 1500, NewLine},
      {"the line closed in the middle of the frame",
       [](World& w) { w.Faults([](vprinter::Faults& f) { f.hangUpAfter = 4; }); }, feed,
       PARAGON_ERR_PORT_READ, 0, 1500, NewLine},
      {"short writes",
       [](World& w) {
         ASSERT_EQ(Port_Close(), 0);
         platform::SetLineFactory(&w.shortWrites);
         ASSERT_EQ(Port_Open(w.line->path().c_str(), 9600), 0);
       },
       feed, PARAGON_ERR_PORT_WRITE, 0, 1000, ReopenPlain},
      {"a traffic log on a full disk", [](World&) { ASSERT_EQ(Port_LoggingStart("/dev/full"), 0); },
       feed, PARAGON_ERR_LOG_WRITE, 0, 1500,
       [](World& w) {
         ASSERT_EQ(Port_LoggingStop(), 0);
         AwaitAbandonedAnswer(w);
       }},
      {"a port name that does not exist", [](World&) { ASSERT_EQ(Port_Close(), 0); },
       [] { return Port_Open("/dev/paragon-no-such-line", 9600); }, PARAGON_ERR_PORT_OPEN, 0, 500,
       ReopenPlain},
      {"a port that another program holds",
       [](World& w) {
         ASSERT_EQ(Port_Close(), 0);
         w.other = std::make_unique<OtherProgram>(w.line->path());
         ASSERT_TRUE(w.other->holds());
       },
       [] { return Port_Open(g_heldPath.c_str(), 9600); }, PARAGON_ERR_PORT_OPEN, 0, 500,
       [](World& w) {
         w.other.reset();
         ReopenPlain(w);
       }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.line = std::make_unique<PtyLink>();
    ASSERT_EQ(world.line->opened(), 0);
    g_heldPath = world.line->path();
    c.arrange(world);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const auto start = std::chrono::steady_clock::now();
    const long cpuBefore = ThreadCpuMs();
    const int result = c.call();
    const long cpuMs = ThreadCpuMs() - cpuBefore;
    const long wallMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
    EXPECT_EQ(result, c.result);
    EXPECT_GE(wallMs, c.minMs);
    EXPECT_LE(wallMs, c.maxMs);
    EXPECT_LT(cpuMs, 300 + wallMs / 10) << "busy while it waited";

    if (c.recover) c.recover(world);
    world.Faults([](vprinter::Faults& f) { f.Clear(); });
    EXPECT_EQ(LBFEED(1), PARAGON_OK) << "the next command on a healthy line";
  }
}

}  // namespace
}  // namespace paragon::e2e
