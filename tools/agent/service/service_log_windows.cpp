#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "agent/service/service_log.h"
#include "system/windows_text.h"

namespace paragon::agent {

namespace {

// How often the file's length is looked at: the agent writes a few lines a minute, a busy day
// some a second, so that the bound is overrun by little.
constexpr std::chrono::seconds kLookEvery{10};

uint64_t Length(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? uint64_t(size.QuadPart) : 0;
}

std::string LocalTime() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

}  // namespace

ServiceLog::ServiceLog(const std::string& dir) : path_(tools::sys::Widen(dir + "\\paragond.log")) {
  if (!Open()) return;
  std::fprintf(stderr, "==== %s paragond started by the service manager: %s\n", LocalTime().c_str(),
               tools::sys::Narrow(GetCommandLineW()).c_str());
  watcher_ = std::thread([this] { Watch(); });
}

ServiceLog::~ServiceLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

bool ServiceLog::Open() {
  const std::wstring old = path_ + L".old";
  WIN32_FILE_ATTRIBUTE_DATA found{};
  if (GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &found) &&
      ((uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow) >= kServiceLogLimit) {
    MoveFileExW(path_.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  // Shared for deletion, so that it can be renamed while the agents it started still write to
  // it (they go on in the old file until they start again).
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const int fd = _open_osfhandle(intptr_t(file), _O_APPEND | _O_TEXT);
  if (fd < 0) {
    CloseHandle(file);
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _dup2(fd, 1);
  _dup2(fd, 2);
  _close(fd);
  // The C runtime leaves a stream that found no console at the start (a service's) without a
  // descriptor (-2), which neither _dup2 nor freopen gives it (Wine's msvcrt refuses to reopen
  // such a stream): it is given its own here, now the file's.
  if (_fileno(stdout) < 0) stdout->_file = 1;
  if (_fileno(stderr) < 0) stderr->_file = 2;
  // Each line as it comes: a service ended at once leaves nothing in a buffer.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // The agents it starts write where the system's standard handles lead.
  SetStdHandle(STD_OUTPUT_HANDLE, HANDLE(_get_osfhandle(1)));
  SetStdHandle(STD_ERROR_HANDLE, HANDLE(_get_osfhandle(2)));
  return true;
}

void ServiceLog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stop_.wait_for(lock, kLookEvery, [this] { return stopping_; })) {
    if (Length(HANDLE(_get_osfhandle(2))) >= kServiceLogLimit) Open();
  }
}

}  // namespace paragon::agent
