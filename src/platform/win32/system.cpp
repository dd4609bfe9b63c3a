// The rest of the Win32 backend: clock, local time, log file, mailslot client, memory probes.
#include <windows.h>

#include "platform/native.h"

namespace paragon::platform {

namespace native {
uint32_t TickMs() {
  return ::GetTickCount();
}
void SleepMs(uint32_t ms) {
  ::Sleep(ms);
}
}  // namespace native

LocalTime GetLocalTime() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek};
}

namespace {

constexpr char kMailslot[] = "\\\\.\\mailslot\\Tarnik_MailSlot";

class Win32File final : public OutputFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { ::CloseHandle(handle_); }
  bool Write(const void* data, size_t count) override {
    DWORD written = 0;
    return ::WriteFile(handle_, data, DWORD(count), &written, nullptr) && written == count;
  }

 private:
  HANDLE handle_;
};

class MailslotClient final : public LiveLogClient {
 public:
  explicit MailslotClient(HANDLE handle) : handle_(handle) {}
  ~MailslotClient() override { ::CloseHandle(handle_); }
  bool Send(const void* data, size_t count) override {
    DWORD written;
    return ::WriteFile(handle_, data, DWORD(count), &written, nullptr);
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// How many bytes from `address` on can be accessed with one of the `wanted` protections without
// a fault: the rest of its region when that region is committed and so protected, else 0.
// Asking the memory manager touches nothing.
size_t AccessibleFrom(const char* address, DWORD wanted) {
  MEMORY_BASIC_INFORMATION info;
  if (::VirtualQuery(address, &info, sizeof info) != sizeof info) return 0;
  if (info.State != MEM_COMMIT) return 0;
  if ((info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & wanted)) return 0;
  return size_t(static_cast<const char*>(info.BaseAddress) + info.RegionSize - address);
}

bool Accessible(const void* address, size_t count, DWORD wanted) {
  if (count == 0) return true;
  if (!address) return false;
  const char* p = static_cast<const char*>(address);
  for (;;) {
    const size_t accessible = AccessibleFrom(p, wanted);
    if (accessible == 0) return false;
    if (accessible >= count) return true;
    p += accessible;
    count -= accessible;
  }
}

}  // namespace

std::unique_ptr<OutputFile> CreateOutputFile(const char* path) {
  if (!path) return nullptr;
  HANDLE handle =
      ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32File>(handle);
}

std::string LiveLogAddress() {
  return kMailslot;
}

std::unique_ptr<LiveLogClient> ConnectLiveLog() {
  // Fails while no viewer has created the mailslot.
  HANDLE handle = ::CreateFileA(kMailslot, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<MailslotClient>(handle);
}

bool CanRead(const void* address, size_t count) {
  return Accessible(address, count, kReadable);
}

bool CanWrite(void* address, size_t count) {
  return Accessible(address, count, kWritable);
}

}  // namespace paragon::platform
