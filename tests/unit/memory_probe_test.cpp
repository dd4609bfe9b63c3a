// The POSIX memory probes: readable and writable exactly where every page of the range is, the
// bytes left as they were, and the same answers where a sandbox refuses the probing calls.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "child.h"
#include "deny_process_vm.h"
#include "platform/platform.h"

namespace paragon::testing {
namespace {

// Three pages of our own; the middle one gets each protection in turn.
class MemoryProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    std::memset(base_, 0x5A, 3 * page_);
  }
  void TearDown() override { munmap(base_, 3 * page_); }
  char* Page(int n) { return base_ + n * page_; }

  // Every case of the table, with gtest expectations; run in this process or in a child.
  void ExpectTheTable() {
    const struct {
      int protection;
      bool readable, writable;
    } cases[] = {
        {PROT_READ | PROT_WRITE, true, true},
        {PROT_READ, true, false},
        {PROT_NONE, false, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.protection);
      ASSERT_EQ(mprotect(Page(1), page_, c.protection), 0);
      EXPECT_EQ(platform::CanRead(Page(0), 3 * page_), c.readable);
      EXPECT_EQ(platform::CanRead(Page(1) + 100, 1), c.readable);
      EXPECT_EQ(platform::CanWrite(Page(0), 3 * page_), c.writable);
      EXPECT_EQ(platform::CanWrite(Page(1) + 100, 1), c.writable);
      EXPECT_EQ(platform::CanWrite(Page(1) - 2, 4), c.writable) << "straddling two pages";
      EXPECT_TRUE(platform::CanWrite(Page(0), page_)) << "the page before on its own";
      EXPECT_TRUE(platform::CanWrite(Page(2), page_)) << "the page after on its own";
      ASSERT_EQ(mprotect(Page(1), page_, PROT_READ | PROT_WRITE), 0);
    }
    EXPECT_FALSE(platform::CanRead(nullptr, 1));
    EXPECT_FALSE(platform::CanWrite(nullptr, 1));
    EXPECT_TRUE(platform::CanWrite(nullptr, 0)) << "nothing to write";
    for (size_t i = 0; i < 3 * page_; ++i) {
      if (base_[i] != 0x5A) {
        ADD_FAILURE() << "probing changed byte " << i;
        break;
      }
    }
  }

  const size_t page_ = size_t(sysconf(_SC_PAGESIZE));
  char* base_ = nullptr;
};

TEST_F(MemoryProbeTest, AccessibleExactlyWhereEveryPageIsAndNothingChanges) {
  ExpectTheTable();
}

TEST_F(MemoryProbeTest, GivesTheSameAnswersWhereTheProbingCallsAreRefused) {
  for (int error : {EPERM, ENOSYS}) {
    SCOPED_TRACE(error);
    const ChildOutcome outcome = RunInChild(
        10000,
        [&] {
          if (!DenyProcessVm(error)) return 2;
          ExpectTheTable();
          return ::testing::Test::HasFailure() ? 1 : 0;
        },
        [] {});
    EXPECT_EQ(outcome.value.value_or(-1), 0) << "the child's failures are printed above";
  }
}

}  // namespace
}  // namespace paragon::testing
