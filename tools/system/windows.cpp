// The system interface on Windows.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <map>
#include <thread>

#include "system/system.h"
#include "system/windows_text.h"

namespace paragon::tools::sys {

namespace {

std::string Why(const std::string& what, DWORD code = GetLastError()) {
  return what + ": " + ErrorText(code);
}

struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// The stop request of a process, an event named after its id, so that its parent can set it
// too (the Windows form of sending it SIGTERM). Manual reset: once asked, it stays asked.
std::wstring StopEventName(DWORD process) {
  return L"Local\\paragon-stop-" + std::to_wstring(process);
}

HANDLE OwnStopEvent() {
  static const HANDLE event =
      CreateEventW(nullptr, TRUE, FALSE, StopEventName(GetCurrentProcessId()).c_str());
  return event;
}

bool Asked(HANDLE event) {
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Set when the program has stopped after a request: the console's closing waits for it, since
// the system ends the process as soon as the handler returns.
HANDLE StoppedEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  if (type == CTRL_LOGOFF_EVENT) return TRUE;  // another user leaving stops nothing here
  SetEvent(OwnStopEvent());
  if (type == CTRL_CLOSE_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(StoppedEvent(), 20000);
  }
  return TRUE;
}

void TakeConsoleEvents() {
  (void)OwnStopEvent();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace

// ---- Stop requests

struct StopWatch::State {
  std::atomic<bool> ending{false};
  HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread;
};

StopWatch::StopWatch(std::function<void()> onStop) : state_(new State) {
  TakeConsoleEvents();
  state_->thread = std::thread([state = state_, onStop = std::move(onStop)] {
    const HANDLE events[] = {OwnStopEvent(), state->wake};
    const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0 && !state->ending) onStop();
  });
}

StopWatch::~StopWatch() {
  state_->ending = true;
  SetEvent(state_->wake);
  state_->thread.join();
  CloseHandle(state_->wake);
  delete state_;
  SetEvent(StoppedEvent());
}

void RequestStop() {
  SetEvent(OwnStopEvent());
}

// ---- Children

struct Children::State {
  struct Child {
    HANDLE process;
    HANDLE stop;  // the child's stop request
  };
  std::map<Id, Child> running;
  // The children end with this program, however it ends: a supervisor killed must not leave
  // agents holding the printers' ports.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
};

Children::Children() : state_(new State) {
  TakeConsoleEvents();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (state_->job) {
    SetInformationJobObject(state_->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
}

Children::~Children() {
  StopAll();
  if (state_->job) CloseHandle(state_->job);
  delete state_;
  SetEvent(StoppedEvent());
}

namespace {

// One argument as the C runtime splits a command line: quoted, with the backslashes before a
// quote doubled.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

// The child writes where this program writes, as a child does on POSIX: its standard handles
// are passed on, and no other handle (Windows passes a pipe only when asked to).
class StandardHandles {
 public:
  StandardHandles() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      const HANDLE h = GetStdHandle(which);
      const bool usable = h && h != INVALID_HANDLE_VALUE &&
                          SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      standard_.push_back(usable ? h : nullptr);
      bool known = false;
      for (HANDLE k : passed_) known = known || k == h;
      if (usable && !known) passed_.push_back(h);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    list_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_.data());
    ready_ = !passed_.empty() && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
             UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed_.data(),
                                       passed_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~StandardHandles() {
    if (ready_) DeleteProcThreadAttributeList(attributes());
  }
  StandardHandles(const StandardHandles&) = delete;
  StandardHandles& operator=(const StandardHandles&) = delete;

  bool ready() const { return ready_; }
  LPPROC_THREAD_ATTRIBUTE_LIST attributes() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_.data());
  }
  HANDLE standard(int which) const { return standard_[size_t(which)]; }

 private:
  std::vector<HANDLE> standard_, passed_;
  std::vector<unsigned char> list_;
  bool ready_ = false;
};

}  // namespace

Children::Id Children::Start(const std::string& self, const std::vector<std::string>& args) {
  std::wstring command = Quoted(Widen(self));
  for (const std::string& a : args) command += L" " + Quoted(Widen(a));
  StandardHandles handles;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  if (handles.ready()) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles.standard(0);
    startup.StartupInfo.hStdOutput = handles.standard(1);
    startup.StartupInfo.hStdError = handles.standard(2);
    startup.lpAttributeList = handles.attributes();
  }
  PROCESS_INFORMATION started{};
  // Suspended until its stop request exists and it belongs to the job.
  const DWORD flags = CREATE_SUSPENDED | (handles.ready() ? EXTENDED_STARTUPINFO_PRESENT : 0);
  if (!CreateProcessW(ThisProgram().c_str(), command.data(), nullptr, nullptr, handles.ready(),
                      flags, nullptr, nullptr, &startup.StartupInfo, &started)) {
    throw SystemError(Why("cannot start " + self));
  }
  const HANDLE stop =
      CreateEventW(nullptr, TRUE, FALSE, StopEventName(started.dwProcessId).c_str());
  if (state_->job) AssignProcessToJobObject(state_->job, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  state_->running[started.dwProcessId] = {started.hProcess, stop};
  return started.dwProcessId;
}

Children::Id Children::WaitForEnd() {
  for (;;) {
    std::vector<HANDLE> events = {OwnStopEvent()};
    std::vector<Id> ids = {-1};
    for (const auto& [id, child] : state_->running) {
      if (events.size() == MAXIMUM_WAIT_OBJECTS) break;
      events.push_back(child.process);
      ids.push_back(id);
    }
    const DWORD which =
        WaitForMultipleObjects(DWORD(events.size()), events.data(), FALSE, INFINITE);
    if (which == WAIT_OBJECT_0) return -1;
    if (which > WAIT_OBJECT_0 && which < WAIT_OBJECT_0 + events.size()) {
      const Id id = ids[which - WAIT_OBJECT_0];
      const State::Child child = state_->running.at(id);
      CloseHandle(child.process);
      if (child.stop) CloseHandle(child.stop);
      state_->running.erase(id);
      return id;
    }
    Sleep(100);  // a failed wait: not to be spun on
  }
}

bool Children::StopRequested() const {
  return Asked(OwnStopEvent());
}

void Children::StopAll() {
  for (const auto& [id, child] : state_->running) {
    if (child.stop) SetEvent(child.stop);
  }
  for (const auto& [id, child] : state_->running) {
    WaitForSingleObject(child.process, INFINITE);
    CloseHandle(child.process);
    if (child.stop) CloseHandle(child.stop);
  }
  state_->running.clear();
}

// ---- The library's switches

void SetBeforeLibraryLoads(const char* name, const char* value, char**) {
  // The program loads paragon.dll at its first call into it (delay-loaded): setting the
  // variable in the process before then is enough.
  if (GetEnvironmentVariableA(name, nullptr, 0) != 0) return;
  SetEnvironmentVariableA(name, value);
}

// ---- Private files

namespace {

struct Sid {
  PSID sid = nullptr;
  explicit Sid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    sid = LocalAlloc(LMEM_FIXED, size);
    if (sid && !CreateWellKnownSid(type, nullptr, sid, &size)) {
      LocalFree(sid);
      sid = nullptr;
    }
  }
  ~Sid() {
    if (sid) LocalFree(sid);
  }
  Sid(const Sid&) = delete;
  Sid& operator=(const Sid&) = delete;
};

// The user this program runs as.
std::vector<unsigned char> UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    throw SystemError(Why("the program's user"));
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool got = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  if (!got) throw SystemError(Why("the program's user"));
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return {bytes, bytes + GetLengthSid(sid)};
}

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) throw SystemError(Why("the program's user"));
  std::wstring out = text;
  LocalFree(text);
  return out;
}

// Full access for the user, Administrators and SYSTEM, and nothing inherited from the parent
// directory (P); a directory's entries pass on to what is made in it (OICI).
class PrivateAccess {
 public:
  explicit PrivateAccess(bool directory) {
    std::vector<unsigned char> user = UserSid();
    const std::wstring inherit = directory ? L"OICI" : L"";
    const std::wstring text = L"D:P(A;" + inherit + L";FA;;;" + SidText(user.data()) + L")(A;" +
                              inherit + L";FA;;;BA)(A;" + inherit + L";FA;;;SY)";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor_, nullptr)) {
      throw SystemError(Why("an access list for the user alone"));
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~PrivateAccess() { LocalFree(descriptor_); }
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

constexpr const char* kOthersMayRead = "others may read it";

// Why others than the user, Administrators and SYSTEM may read what `descriptor` guards, or
// empty when they may not.
std::string OthersMayRead(PSID owner, PACL dacl) {
  std::vector<unsigned char> user = UserSid();
  Sid administrators(WinBuiltinAdministratorsSid), system(WinLocalSystemSid);
  const auto trusted = [&](PSID sid) {
    return EqualSid(sid, user.data()) ||
           (administrators.sid && EqualSid(sid, administrators.sid)) ||
           (system.sid && EqualSid(sid, system.sid));
  };
  if (!owner || !trusted(owner)) return "it belongs to another user";
  if (!dacl) return "it has no access list: everyone may read it";
  constexpr ACCESS_MASK kReading =
      FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return "its access list cannot be read";
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return "its access list is not a plain one";
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kReading) && !trusted(sid)) return kOthersMayRead;
  }
  return {};
}

}  // namespace

void KeepNewFilesPrivate() {
  // What the program makes lies in the state directory, whose access list it inherits.
}

void MakePrivateDirectories(const std::string& path) {
  const std::wstring wide = Widen(path);
  PrivateAccess access(true);
  // Each part after the root ("C:\", "\\server\share\") that does not exist yet.
  for (size_t end = wide.find_first_of(L"\\/", 0);; end = wide.find_first_of(L"\\/", end + 1)) {
    const std::wstring part = wide.substr(0, end);
    const bool root = part.empty() || part.back() == L':' || part.rfind(L"\\\\", 0) == 0;
    if (!root && !IsDirectory(part) && !CreateDirectoryW(part.c_str(), access.attributes()) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      throw SystemError(Why(Narrow(part)));
    }
    if (end == std::wstring::npos) break;
  }
}

namespace {

// Writes a new file with the private access list; false when `path` exists.
bool WriteNew(const std::string& path, std::string_view content, bool sync) {
  PrivateAccess access(false);
  Handle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, access.attributes(), CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.h) {
    if (GetLastError() == ERROR_FILE_EXISTS) return false;
    throw SystemError(Why(path));
  }
  DWORD written = 0;
  const bool whole = WriteFile(file.h, content.data(), DWORD(content.size()), &written, nullptr) &&
                     written == content.size();
  if (!whole || (sync && !FlushFileBuffers(file.h))) {
    const DWORD code = GetLastError();
    CloseHandle(file.h);
    file.h = nullptr;
    DeleteFileW(Widen(path).c_str());
    throw SystemError(Why(path, code));
  }
  return true;
}

}  // namespace

bool CreatePrivateFile(const std::string& path, std::string_view content) {
  return WriteNew(path, content, true);
}

void ReplacePrivateFile(const std::string& path, std::string_view content) {
  DeleteFileW(Widen(path).c_str());  // made afresh, so that its access list is ours
  if (!WriteNew(path, content, false)) throw SystemError(path + ": cannot replace it");
}

// The service's files are SYSTEM's and Administrators' (the state directory's access list):
// nothing to hand over.
std::string OtherOwnerWhenRoot(const std::string&) { return {}; }

void GiveToOwnerOf(const std::string&, const std::string&) {}

std::string ReadPrivateFile(const std::string& path, size_t limit) {
  // The access list is read from the file opened, not looked up again by its name.
  Handle file(CreateFileW(Widen(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.h) throw SystemError(Why(path));
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetSecurityInfo(file.h, SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                    nullptr, &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) throw SystemError(Why(path + ": its access list", got));
  const std::string unsafe = OthersMayRead(owner, dacl);
  LocalFree(descriptor);
  if (unsafe == kOthersMayRead) throw NotPrivate(path + ": readable by others");
  if (!unsafe.empty()) throw NotPrivate(path + ": readable by others (" + unsafe + ")");
  std::string text(limit, '\0');
  DWORD n = 0;
  if (!ReadFile(file.h, text.data(), DWORD(text.size()), &n, nullptr)) throw SystemError(Why(path));
  text.resize(n);
  return text;
}

std::string StateDirectoryRoot() {
  wchar_t* dir = nullptr;
  const bool found = SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &dir));
  const std::string root = found ? Narrow(std::wstring_view(dir)) : std::string();
  CoTaskMemFree(dir);
  return root;
}

std::string StateDirectoryHelp(const std::string& name) {
  return "%ProgramData%\\" + name;
}

void RandomBytes(unsigned char* bytes, size_t count) {
  if (BCryptGenRandom(nullptr, bytes, ULONG(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    throw SystemError("the system's random source failed");
  }
}

// ---- The console and the browser

Utf8CommandLine::Utf8CommandLine(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide) {
    for (int i = 0; i < count; ++i) args_.push_back(Narrow(wide[i]));
    LocalFree(wide);
  } else {
    args_.assign(argv, argv + argc);
  }
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
  SetConsoleOutputCP(CP_UTF8);
}

bool StderrIsTerminal() {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(err, &mode)) return false;
  return SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool ConsoleIsOwn() {
  // The console's processes: this one alone when the console was made for it.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read)) return;
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

bool OpenInBrowser(const std::string& address) {
  const auto started = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return started > 32;
}

// ---- Text

namespace {

std::wstring Decode(std::string_view text, UINT codePage, const char* from) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), int(text.size()),
                                    nullptr, 0);
  if (n <= 0) {
    throw SystemError("\"" + std::string(text) + "\" is no " + from + " text");
  }
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), out.data(), n);
  return out;
}

}  // namespace

std::string Utf8ToCp1250(std::string_view text) {
  const std::wstring wide = Decode(text, CP_UTF8, "UTF-8");
  if (wide.empty()) return {};
  BOOL replaced = FALSE;
  const int n = WideCharToMultiByte(1250, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                    nullptr, 0, nullptr, &replaced);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(1250, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out.data(), n,
                      nullptr, &replaced);
  if (n <= 0 || replaced)
    throw SystemError("\"" + std::string(text) + "\" cannot be written in CP1250");
  return out;
}

std::string Cp1250ToUtf8(std::string_view text) {
  return Narrow(Decode(text, 1250, "CP1250"));
}

}  // namespace paragon::tools::sys
