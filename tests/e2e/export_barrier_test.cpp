// Every exported function is a barrier: nothing thrown below it reaches the caller, and while
// the timeout dialog callback runs inside a waiting call, the calls it makes that would use the
// port are refused, so the waiting call finds everything as it left it.
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

// A dialog that tries what the callbacks of careless programs do, then waits on.
struct ReenteringDialog {
  static inline std::vector<int> results;
  static inline int32_t deviceError = -1;
  static int PARAGON_CDECL Answer() {
    CashRegisterStatus status{};
    results = {Port_Close(), Port_Open("COM1", 9600),        GetStatus_CashRegister(&status),
               LBFEED(1),    Port_LoggingStart("/dev/null"), DfENQ()};
    deviceError = GetDeviceError();
    results.push_back(SetTimeoutDialogFunc(&Answer));
    return 6;  // Yes: wait on
  }
};

TEST(ExportBarrier, CallsFromTheTimeoutDialogThatUseThePortAreRefused) {
  WireLink link;
  ASSERT_EQ(link.opened(), 0);
  link.device().faults().delayedAnswers = 1;
  link.device().faults().delayMs = 8000;  // past the first wait of 7000 ms
  ASSERT_EQ(SetTimeoutDialogFunc(&ReenteringDialog::Answer), 0);
  EXPECT_EQ(LBFEED(1), 0) << "the waiting command goes on after the dialog";
  EXPECT_EQ(ReenteringDialog::results, (std::vector<int>{-1, -1, -1, -1, -1, -1, 0}));
  EXPECT_EQ(ReenteringDialog::deviceError, 0) << "the last error may be read";
  CashRegisterStatus status{};
  EXPECT_EQ(GetStatus_CashRegister(&status), 0);
  EXPECT_EQ(Port_LoggingStop(), -1) << "logging was never started";
}

int PARAGON_CDECL DialogOutOfMemory() {
  throw std::bad_alloc();
}
int PARAGON_CDECL DialogThatThrows() {
  throw std::runtime_error("a C++ callback that throws");
}

// A line that cannot be opened for want of memory.
class NoMemoryForALine final : public platform::LineFactory {
 public:
  std::unique_ptr<platform::SerialLine> Open(const char*) override { throw std::bad_alloc(); }
};

TEST(ExportBarrier, NoExceptionLeavesAnExportedFunction) {
  WireLink link;
  ASSERT_EQ(link.opened(), 0);
  const struct {
    TimeoutDialogFunc dialog;
    int result;
  } throwing[] = {{&DialogOutOfMemory, PARAGON_ERR_NO_MEMORY}, {&DialogThatThrows, -1}};
  for (const auto& c : throwing) {
    link.device().faults().silentFrames = 1;
    ASSERT_EQ(SetTimeoutDialogFunc(c.dialog), 0);
    EXPECT_EQ(LBFEED(1), c.result);
  }
  ASSERT_TRUE(Dialog::Install());
  EXPECT_EQ(LBFEED(1), 0) << "usable again";

  ASSERT_EQ(Port_Close(), 0);
  NoMemoryForALine noMemory;
  platform::SetLineFactory(&noMemory);
  const int opened = Port_Open("COM1", 9600);
  platform::SetLineFactory(&link.wire());
  EXPECT_EQ(opened, PARAGON_ERR_NO_MEMORY);
  ASSERT_EQ(Port_Open("COM1", 9600), 0);
  EXPECT_EQ(LBFEED(1), 0) << "usable again";
}

}  // namespace
}  // namespace paragon::e2e
