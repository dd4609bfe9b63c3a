// The Win32 backend: memory probe, log file and the live-log mailslot.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dll_test_support.h"
#include "exports/library.h"
#include "paragon/paragon.h"
#include "platform/fake/wire.h"
#include "protocol/link.h"

namespace paragon::testing {
namespace {

// Three pages of our own whose protection each test chooses.
class MemoryProbeTest : public ::testing::Test {
 protected:
  // Protection applies to whole pages, so the boundaries the tests set up have to fall on
  // multiples of this size.
  static constexpr size_t kPage = 4096;
  void SetUp() override {
    base_ = static_cast<char*>(
        VirtualAlloc(nullptr, 3 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(base_, nullptr);
  }
  // MEM_RELEASE takes the base address and a size of 0, and frees the whole reservation, including
  // a page that a test has decommitted.
  void TearDown() override { VirtualFree(base_, 0, MEM_RELEASE); }
  char* Page(int n) { return base_ + n * kPage; }
  void Protect(int n, DWORD protection) {
    // VirtualProtect fails when given no place for the old protection, so the variable is needed
    // though its value goes unused.
    DWORD old;
    ASSERT_TRUE(VirtualProtect(Page(n), kPage, protection, &old));
  }
  char* base_ = nullptr;
};

// The library's text probe, as the serializer uses it on a caller's text: the length up to the
// NUL, or false when the text runs into unreadable memory (or is absent).
bool TextLength(const char* text, size_t* length) {
  static const ParamDesc kText[] = {{PT_TEXT, 0, 0, 0}};
  Link link;
  if (link.request.Setup(0x04, "#t", sizeof kText, kText, &text) != PARAGON_OK) return false;
  // A negative length means the text could not be read. It must be caught before the cast to
  // size_t, which would turn it into a huge length.
  if (link.request.FieldLength(0) < 0) return false;
  *length = size_t(link.request.FieldLength(0));
  return true;
}

// The outer pages stay read-write throughout, so the answer for the three-page range depends on
// the middle page alone, and a probe that looked only at the first page would fail here.
TEST_F(MemoryProbeTest, AccessibleOnlyWhereEveryPageIsCommittedAndSoProtected) {
  struct Case {
    DWORD second;  // protection of the middle page
    bool readable, writable;
  } cases[] = {
      {PAGE_READWRITE, true, true},
      {PAGE_EXECUTE_READWRITE, true, true},
      {PAGE_READONLY, true, false},
      {PAGE_EXECUTE_READ, true, false},
      {PAGE_NOACCESS, false, false},
      {PAGE_EXECUTE, false, false},
      {PAGE_READWRITE | PAGE_GUARD, false, false},
  };
  for (const Case& c : cases) {
    Protect(1, c.second);
    EXPECT_EQ(platform::CanRead(Page(0), 3 * kPage), c.readable) << std::hex << c.second;
    EXPECT_EQ(platform::CanRead(Page(1) + 100, 1), c.readable) << std::hex << c.second;
    EXPECT_EQ(platform::CanWrite(Page(0), 3 * kPage), c.writable) << std::hex << c.second;
    EXPECT_EQ(platform::CanWrite(Page(1) + 100, 1), c.writable) << std::hex << c.second;
    EXPECT_TRUE(platform::CanWrite(Page(0), kPage)) << "the page before is writable on its own";
    EXPECT_TRUE(platform::CanWrite(Page(2), kPage)) << "the page after is writable on its own";
    Protect(1, PAGE_READWRITE);
  }
  EXPECT_FALSE(platform::CanRead(nullptr, 1));
  EXPECT_FALSE(platform::CanWrite(nullptr, 1));
  EXPECT_TRUE(platform::CanRead(nullptr, 0)) << "nothing to read";
  EXPECT_TRUE(platform::CanWrite(nullptr, 0)) << "nothing to write";
}

TEST_F(MemoryProbeTest, ProbingAGuardPageDoesNotSetItOff) {
  // The first access to a guard page raises an exception and clears PAGE_GUARD. VirtualQuery reads
  // the attributes without touching the page, so the check after both probes shows whether either
  // one accessed it.
  Protect(1, PAGE_READWRITE | PAGE_GUARD);
  EXPECT_FALSE(platform::CanRead(Page(1), 1));
  size_t length = 0;
  EXPECT_FALSE(TextLength(Page(1), &length));
  MEMORY_BASIC_INFORMATION info;
  ASSERT_EQ(VirtualQuery(Page(1), &info, sizeof info), sizeof info);
  EXPECT_TRUE(info.Protect & PAGE_GUARD) << "a touched guard page loses its guard";
}

TEST_F(MemoryProbeTest, ReservedButUncommittedMemoryIsUnreadable) {
  // Decommitting keeps the addresses reserved but takes the memory away. Page 0 stays committed,
  // so the two-page range fails because of its second page.
  ASSERT_TRUE(VirtualFree(Page(1), kPage, MEM_DECOMMIT));
  EXPECT_FALSE(platform::CanRead(Page(0), 2 * kPage));
  EXPECT_FALSE(platform::CanRead(Page(1), 1));
}

TEST_F(MemoryProbeTest, TextLengthStopsAtTheNulOrAtUnreadableMemory) {
  Protect(2, PAGE_NOACCESS);
  size_t length = 0;
  // The NUL is the last byte before the unreadable page.
  std::fill(Page(0), Page(2) - 1, 'x');
  // This is the last byte of page 1, offset 8191. Reading from offset 10 gives 8191 - 10 = 8181
  // characters, which is 2 * 4096 - 11.
  Page(2)[-1] = 0;
  ASSERT_TRUE(TextLength(Page(0) + 10, &length));
  EXPECT_EQ(length, 2 * kPage - 11);
  // A text across two regions of different protection.
  Protect(1, PAGE_READONLY);
  // Three characters lie in page 0 and 4095 in page 1 before the NUL, 4098 in all.
  ASSERT_TRUE(TextLength(Page(1) - 3, &length));
  EXPECT_EQ(length, kPage + 2);
  // Without a NUL the text runs into the unreadable page.
  Protect(1, PAGE_READWRITE);
  // Page 1 has to be writable again by now, since this store would fault under PAGE_READONLY.
  Page(2)[-1] = 'x';
  EXPECT_FALSE(TextLength(Page(0), &length));
  EXPECT_FALSE(TextLength(nullptr, &length));
}

std::string TempPath(const char* name) {
  return ::testing::TempDir() + name;
}

TEST(LogFile, CreationEmptiesTheFileAndKeepsOthersOutUntilClosed) {
  const std::string path = TempPath("paragon_log_file.txt");
  {
    // The inner block closes this file before the second open, which the lack of sharing would
    // otherwise refuse. Its 12 bytes outnumber the 6 written later, so contents that were not
    // emptied would show in the final read.
    auto old = platform::CreateOutputFile(path.c_str());
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(old->Write("old contents", 12));
  }
  auto file = platform::CreateOutputFile(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadWholeFile(path), "<cannot open>") << "the log is opened without sharing";
  ASSERT_TRUE(file->Write("1B 50\n", 6));
  file.reset();
  EXPECT_EQ(ReadWholeFile(path), "1B 50\n");
  EXPECT_EQ(platform::CreateOutputFile((TempPath("no_such_dir") + "\\log.txt").c_str()), nullptr);
  DeleteFileA(path.c_str());
}

// A viewer's mailslot receives the log's headers and lines as separate messages.
TEST(LiveLog, ViewerMailslotReceivesHeadersAndLines) {
  Lib().link.port.Log().CloseLiveLog();
  // A message size of 0 allows any length, and a read timeout of 0 makes ReadFile fail at once on
  // an empty mailslot, which ends the reading loop below.
  HANDLE viewer = CreateMailslotA(platform::LiveLogAddress().c_str(), 0, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  fake::Wire wire;
  const std::string path = TempPath("paragon_live_log.txt");
  ASSERT_EQ(Port_Open("COM1", 9600), 0);
  ASSERT_EQ(Port_LoggingStart(path.c_str()), 0);
  ASSERT_EQ(Lib().link.port.Write(2, reinterpret_cast<const uint8_t*>("AB")), 0);
  ASSERT_EQ(Port_LoggingStop(), 0);
  ASSERT_EQ(Port_Close(), 0);

  std::vector<std::string> messages;
  char buffer[256];
  DWORD got;
  while (ReadFile(viewer, buffer, sizeof buffer, &got, nullptr)) messages.emplace_back(buffer, got);
  // The text column starts after 51 characters: two bytes take 6 as hex, leaving 45 spaces. The
  // header and the line arrive without the newline that ends each of them in the file.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "\n", "Written:", "41 42 " + std::string(42 + 3, ' ') + "AB"}));
  EXPECT_EQ(ReadWholeFile(path), "\nWritten:\n41 42 " + std::string(42 + 3, ' ') + "AB\n");
  Lib().link.port.Log().CloseLiveLog();
  // The mailslot disappears with its last server handle, so its name is free again for the test
  // that expects no viewer.
  CloseHandle(viewer);
  DeleteFileA(path.c_str());
}

TEST(LiveLog, NoViewerMeansNoChannel) {
  EXPECT_EQ(platform::ConnectLiveLog(), nullptr);
}

}  // namespace
}  // namespace paragon::testing
