// Records that callers pass, through the public functions against the virtual printer: at any
// address (the records are packed, so a typed access there would be undefined behaviour that the
// sanitizers report), on pages the library may only read or not touch at all, and in a sandbox
// that refuses the calls the memory probe prefers.
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include "child.h"
#include "deny_process_vm.h"
#include "guarded_page.h"
#include "vprinter_link.h"

namespace paragon::e2e {
namespace {

using paragon::testing::ChildOutcome;
using paragon::testing::DenyProcessVm;
using paragon::testing::GuardedPage;
using paragon::testing::RunInChild;

// A T one byte past an 8-byte boundary.
template <typename T>
struct OddPlace {
  // The alignment puts bytes[0] on an 8-byte boundary, so the value, which starts at bytes[1], has
  // an odd address. The extra byte makes room for that shift: a 4-byte integer takes bytes 1 to 4
  // of 5.
  alignas(8) unsigned char bytes[sizeof(T) + 1] = {};
  // Copied byte by byte, because constructing or assigning a T at the odd address would itself be
  // the misaligned access under test. T must therefore be trivially copyable.
  explicit OddPlace(const T& value = T{}) { std::memcpy(bytes + 1, &value, sizeof value); }
  // Meant only for passing on to the library. Reading a field through this pointer in a test would
  // be a misaligned access of the test's own, so use value() for that.
  T* get() { return reinterpret_cast<T*>(bytes + 1); }
  // Returns an aligned copy taken at the time of the call. A later change by the library shows
  // only in a new call.
  T value() const {
    T v;
    std::memcpy(&v, bytes + 1, sizeof v);
    return v;
  }
};

// Leaves a receipt open with one line of 5.00, so whatever closes it must state the same sum. The
// header has to go out before the line.
void OpenReceipt() {
  static const SaleLineArgs line{
      1, 0, "CHLEB", Text("1"), 'A', Text("5.00"), Text("5.00"), Text(nullptr)};
  ASSERT_EQ(LBTRSHDR(0), 0);
  ASSERT_EQ(LBTRSLN(&line), 0);
}

// One group of calls and the printer generation they belong to. An ASSERT that fails in `run`
// leaves only that function, so the remaining groups still get their turn.
struct MisalignedCase {
  const char* name;
  Generation generation;
  std::function<void()> run;  // calls with odd records and checks what they hold
};

TEST(CallerRecords, AreReadAndWrittenAtAnyAddress) {
  const MisalignedCase cases[] = {
      {"status queries", Generation::kNew,
       [] {
         OddPlace<CashRegisterStatus> enq;
         OddPlace<I_CashRegisterStatus> enq2;
         OddPlace<PrinterStatus> dle;
         ASSERT_EQ(GetStatus_CashRegister(enq.get()), 0);
         ASSERT_EQ(I_GetStatus_CashRegister(enq2.get()), 0);
         ASSERT_EQ(GetStatus_Printer(dle.get()), 0);
         // The same query into an ordinary variable gives the expected bytes, so the whole record
         // can be compared without naming its fields. This relies on the printer's status staying
         // the same between the two calls.
         CashRegisterStatus aligned{};
         ASSERT_EQ(GetStatus_CashRegister(&aligned), 0);
         EXPECT_EQ(std::memcmp(enq.bytes + 1, &aligned, sizeof aligned), 0);
         // EXPECT_EQ binds references to its arguments. The braces make an aligned int32_t of the
         // field first, so no reference to a packed field is formed.
         EXPECT_EQ(int32_t{enq2.value().Bit2}, int32_t{aligned.Bit2});
         EXPECT_EQ(int32_t{enq2.value().Bit0}, int32_t{aligned.Bit0});
         // The OR is 0 only when all three bits are clear; a single set bit makes it 1.
         EXPECT_EQ(int32_t{dle.value().Bit2 | dle.value().Bit1 | dle.value().Bit0}, 0);
       }},
      {"requests", Generation::kNew,
       [] {
         OddPlace<ClockReading> clock;
         ASSERT_EQ(LBSENDCK(clock.get()), 0);
         EXPECT_EQ(clock.value().year, 24);
         OddPlace<IdentityReply> identity;
         ASSERT_EQ(LBIDRQ(identity.get()), 0);
         EXPECT_STREQ(identity.value().name, "VIRTUAL");
         OddPlace<StatusRecord> status;
         ASSERT_EQ(LBFSTRQ(status.get()), 0);
         EXPECT_STREQ(status.value().vatRates[0], "22.00");
         EXPECT_EQ(int32_t{status.value().value}, 0);
         OddPlace<StatusRecord27> status27;
         // Starts as 'x' so that the 0 expected below can only come from the call having written
         // it.
         OddPlace<char> number('x');
         ASSERT_EQ(LBFSTRQ27(status27.get(), number.get()), 0);
         EXPECT_EQ(number.value(), 0);
         EXPECT_EQ(int32_t{status27.value().numbers[2]}, 0);
       }},
      {"older status request", Generation::kOld,
       [] {
         OddPlace<uint8_t> variant;
         OddPlace<OldStatusRecord> old;
         ASSERT_EQ(O_LBFSTRQ(variant.get(), old.get()), 0);
         EXPECT_EQ(variant.value(), 3);
         // Variant 3, checked just above, is what makes variant3 the member to read.
         EXPECT_STREQ(old.value().variant3.closing, "VPR00012345");
       }},
      {"records the commands rewrite", Generation::kNew,
       [] {
         // The leading 9 is there to be overwritten: finding 0 afterwards shows that the command
         // wrote into the caller's record at its odd address. The selector below does the same,
         // going from 0 to 25.
         OddPlace<LoginArgs> login(LoginArgs{9, "JAN", "1"});
         ASSERT_EQ(LBLOGIN(login.get()), 0);
         EXPECT_EQ(login.value().leading, 0);
         OddPlace<StatusDateArgs> date(StatusDateArgs{0, 24, 6, 1, 8, 0, 5});
         ASSERT_EQ(LBFSTRQ25(date.get()), 0);
         EXPECT_EQ(date.value().selector, 25);
         OddPlace<ClockArgs> clock(ClockArgs{24, 6, 1, 8, 0, 0, nullptr, nullptr});
         ASSERT_EQ(LBSETCK(clock.get()), 0);
         // LBTREXIT needs an open receipt to end. Its payment and total of 5.00 match the one line
         // sold here.
         OpenReceipt();
         ExitArgs end{};
         end.accept = 1;
         end.code = "001";
         end.payment = Text("5.00");
         end.total = Text("5.00");
         OddPlace<ExitArgs> exit(end);
         ASSERT_EQ(LBTREXIT(exit.get()), 0);
         EXPECT_STREQ(exit.value().line1, "") << "unused lines are written back as empty";
       }},
      {"convenience outputs", Generation::kOld,
       [] {
         // One array for all six outputs keeps every pointer odd: with 2-byte elements they lie at
         // offsets 1, 3, 5, 7, 9 and 11.
         OddPlace<std::array<uint16_t, 6>> clock;
         uint16_t* c = reinterpret_cast<uint16_t*>(clock.get());
         // The convenience functions report success as 1, unlike the other calls here, which
         // return 0.
         ASSERT_EQ(DfSendCk(c, c + 1, c + 2, c + 3, c + 4, c + 5), 1);
         EXPECT_EQ(clock.value()[0], 24);
         uint8_t count = 0, bytes[8] = {};
         OddPlace<std::array<int32_t, 6>> rates;
         OddPlace<std::array<int32_t, 6>> amounts;
         // Holds the two single integers among the outputs, passed as n and n + 1, so that these
         // are misaligned as well.
         OddPlace<std::array<int32_t, 2>> numbers;
         char closing[200];
         int32_t* n = reinterpret_cast<int32_t*>(numbers.get());
         ASSERT_EQ(
             DfFStRqDecode(&count, &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5],
                           &bytes[6], &bytes[7], reinterpret_cast<int32_t*>(rates.get()), n,
                           reinterpret_cast<int32_t*>(amounts.get()), n + 1, closing),
             1);
         EXPECT_EQ(count, 3);
         // Rates come in hundredths of a percent, so 2200 is 22.00%.
         EXPECT_EQ(rates.value()[0], 2200);
         EXPECT_STREQ(closing, "VPR00012345");
       }},
      {"an array of line pointers", Generation::kOld,
       [] {
         ASSERT_EQ(LBTRSHDR(0), 0);
         static const SaleLineArgs line{
             1, 0, "CHLEB", Text("1"), 'A', Text("5.00"), Text("5.00"), Text(nullptr)};
         ASSERT_EQ(O_LBTRSLN(&line), 0);
         // Two adjacent pointers, laid out like an array of two. Only the pointers are put at an
         // odd address; the texts they lead to are ordinary literals.
         struct Lines {
           const char* first;
           const char* second;
         };
         OddPlace<Lines> lines(Lines{"DZIEKUJEMY", "ZAPRASZAMY"});
         XEndArgs end{};
         // Must equal the number of pointers in Lines, since the record carries no other end mark
         // for them.
         end.lineCount = 2;
         end.code = "001";
         end.lines = reinterpret_cast<const char* const*>(lines.get());
         end.amount1 = Text("5.00");
         ASSERT_EQ(O_LBTRXEND(&end), 0);
       }},
  };
  for (const MisalignedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WireLink link(c.generation);
    ASSERT_EQ(link.opened(), 0);
    c.run();
  }
}

// One call with a single record on the protected page, so a refusal can be put down to that record
// alone.
struct ProtectedCase {
  const char* name;
  Generation generation;
  // Calls with the record under test held on `page`; other records are ordinary.
  std::function<int(GuardedPage& page, int protection)> call;
  bool sendsNothing;  // refused before anything goes to the printer
};

TEST(CallerRecords, ThatCannotBeWrittenOrReadAreRefusedWithoutACrash) {
  const ProtectedCase cases[] = {
      {"LBLOGIN", Generation::kNew,
       [](GuardedPage& p, int prot) {
         // Login rewrites its argument record, so a page that can be read but not written must be
         // refused too.
         return LBLOGIN(p.Hold(LoginArgs{9, "JAN", "1"}, prot));
       },
       true},
      {"LBLOGOUT", Generation::kNew,
       [](GuardedPage& p, int prot) { return LBLOGOUT(p.Hold(LoginArgs{}, prot)); }, true},
      {"LBTREXIT", Generation::kNew,
       [](GuardedPage& p, int prot) {
         ExitArgs end{};
         end.code = "001";
         return LBTREXIT(p.Hold(end, prot));
       },
       true},
      {"LBFSTRQ25", Generation::kNew,
       [](GuardedPage& p, int prot) {
         return LBFSTRQ25(p.Hold(StatusDateArgs{0, 24, 6, 1, 8, 0, 5}, prot));
       },
       true},
      {"GetStatus_CashRegister", Generation::kNew,
       [](GuardedPage& p, int prot) {
         return GetStatus_CashRegister(p.Hold(CashRegisterStatus{}, prot));
       },
       true},
      {"I_GetStatus_CashRegister", Generation::kNew,
       [](GuardedPage& p, int prot) {
         return I_GetStatus_CashRegister(p.Hold(I_CashRegisterStatus{}, prot));
       },
       true},
      {"GetStatus_Printer", Generation::kNew,
       [](GuardedPage& p, int prot) { return GetStatus_Printer(p.Hold(PrinterStatus{}, prot)); },
       true},
      {"I_GetStatus_Printer", Generation::kNew,
       [](GuardedPage& p, int prot) {
         return I_GetStatus_Printer(p.Hold(I_PrinterStatus{}, prot));
       },
       true},
      {"LBFSTRQ27 reply number", Generation::kNew,
       [](GuardedPage& p, int prot) {
         // Only the one-byte reply number is protected here. The later LBFSTRQ27 case swaps the
         // roles, and there the call may already have sent something when it fails.
         StatusRecord27 out{};
         return LBFSTRQ27(&out, p.Hold(char{0}, prot));
       },
       true},
      {"O_LBFSTRQ variant", Generation::kOld,
       [](GuardedPage& p, int prot) {
         OldStatusRecord out{};
         return O_LBFSTRQ(p.Hold(uint8_t{0}, prot), &out);
       },
       true},
      {"LBSENDCK", Generation::kNew,
       [](GuardedPage& p, int prot) { return LBSENDCK(p.Hold(ClockReading{}, prot)); }, false},
      {"LBIDRQ", Generation::kNew,
       [](GuardedPage& p, int prot) { return LBIDRQ(p.Hold(IdentityReply{}, prot)); }, false},
      {"LBERNRQ", Generation::kNew,
       [](GuardedPage& p, int prot) { return LBERNRQ(p.Hold(char{0}, prot)); }, false},
      {"LBDBREPRS", Generation::kNew,
       [](GuardedPage& p, int prot) {
         return LBDBREPRS("CHLEB", 'A', p.Hold(DbQueryReply{}, prot));
       },
       false},
      {"LBFSTRQ", Generation::kNew,
       [](GuardedPage& p, int prot) { return LBFSTRQ(p.Hold(StatusRecord{}, prot)); }, false},
      {"LBFSTRQ24", Generation::kNew,
       [](GuardedPage& p, int prot) { return LBFSTRQ24(p.Hold(StatusRecord24{}, prot)); }, false},
      {"LBFSTRQ27", Generation::kNew,
       [](GuardedPage& p, int prot) {
         char number = 0;
         return LBFSTRQ27(p.Hold(StatusRecord27{}, prot), &number);
       },
       false},
      {"O_LBFSTRQ", Generation::kOld,
       [](GuardedPage& p, int prot) {
         uint8_t variant = 0;
         return O_LBFSTRQ(&variant, p.Hold(OldStatusRecord{}, prot));
       },
       false},
  };
  for (const ProtectedCase& c : cases) {
    // PROT_READ lets the library read the record but not write it; PROT_NONE allows neither. Both
    // must end in the same error code.
    for (int protection : {PROT_READ, PROT_NONE}) {
      SCOPED_TRACE(std::string(c.name) + (protection == PROT_READ ? " read-only" : " unreadable"));
      WireLink link(c.generation);
      ASSERT_EQ(link.opened(), 0);
      GuardedPage page;
      // Counted after the port is opened, so bytes sent while opening are not charged to the
      // refused call.
      const size_t written = link.wire().written.size();
      EXPECT_EQ(c.call(page, protection), PARAM_ERR_ACCESS);
      if (c.sendsNothing) {
        EXPECT_EQ(link.wire().written.size(), written);
      }
      // A refused call must leave the link usable. This follows the size check so that whatever it
      // sends itself cannot upset that comparison.
      CashRegisterStatus healthy{};
      EXPECT_EQ(GetStatus_CashRegister(&healthy), 0) << "the library goes on";
    }
  }
}

TEST(CallerRecords, AreProbedWhereTheProbingCallsAreRefused) {
  // Two ways a system call can be turned down: EPERM as not permitted, ENOSYS as not existing. The
  // library has to manage with either.
  for (int error : {EPERM, ENOSYS}) {
    SCOPED_TRACE(error);
    // Run in a child so that the denial does not reach the other tests of this process.
    const ChildOutcome outcome = RunInChild(
        20000,
        [&] {
          // Comes before the link and the page, so that everything after it runs under the denial.
          // The child's result 2 means the denial could not be set up, 1 a failed expectation and
          // 0 success.
          if (!DenyProcessVm(error)) return 2;
          WireLink link;
          GuardedPage page;
          const ClockArgs at{24, 6, 1, 8, 0, 0, nullptr, nullptr};
          EXPECT_EQ(LBSETCK(&at), 0);
          ClockReading clock{};
          EXPECT_EQ(LBSENDCK(&clock), 0);
          CashRegisterStatus status{};
          EXPECT_EQ(GetStatus_CashRegister(&status), 0);
          // The same clock record was accepted above from ordinary memory, so only the page's
          // protection can account for the refusal.
          EXPECT_EQ(LBSETCK(page.Hold(at, PROT_NONE)), PARAM_ERR_ACCESS);
          EXPECT_EQ(LBLOGIN(page.Hold(LoginArgs{0, "JAN", "1"}, PROT_READ)), PARAM_ERR_ACCESS);
          const char* name = page.end() - 3;  // runs into the unmapped page without its NUL
          // The login call before left the page read-only; without this the test's own memcpy
          // would crash.
          page.Protect(PROT_READ | PROT_WRITE);
          std::memcpy(page.end() - 3, "ABC", 3);
          // A text that cannot be read to its end gives the access error with 1 or-ed in, while
          // the refused records above give the plain code.
          EXPECT_EQ(LBSETHDR(name, nullptr, nullptr), PARAM_ERR_ACCESS | 1);
          // Expectations that fail in the child are not recorded in the parent, so they are passed
          // on through this result.
          return ::testing::Test::HasFailure() ? 1 : 0;
        },
        [] {});
    // A child that ended without giving a result counts as -1 and so fails here as well.
    EXPECT_EQ(outcome.value.value_or(-1), 0) << "the child's failures are printed above";
  }
}

}  // namespace
}  // namespace paragon::e2e
