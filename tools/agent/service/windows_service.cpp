#include "agent/service/windows_service.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "agent/service/service_log.h"
#include "system/windows_text.h"

namespace paragon::agent {
namespace {

namespace sys = tools::sys;

// A stop can take as long as the receipt at the printer takes to finish: the manager is told a
// new checkpoint this often, each within the wait hint it was given.
constexpr DWORD kCheckpointEveryMs = 1000;
constexpr DWORD kStopWaitHintMs = 5000;
constexpr DWORD kStartWaitHintMs = 30000;
// Restart after a failure: twice soon, then after a minute; the count starts afresh after a day.
constexpr DWORD kRestartSoonMs = 5000;
constexpr DWORD kRestartLaterMs = 60000;
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;

struct HandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, HandleCloser>;

// Says why the manager refused, in the words an operator needs; the exit status.
int Refused(const char* what, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    std::fprintf(stderr,
                 "paragond: cannot %s the service %s: this needs an administrator (open the "
                 "command prompt with \"Run as administrator\")\n",
                 what, kServiceName);
  } else {
    std::fprintf(stderr, "paragond: cannot %s the service %s: %s\n", what, kServiceName,
                 sys::ErrorText(error).c_str());
  }
  return 1;
}

// This process's arguments as Windows split them, the program's name first.
std::vector<std::wstring> OwnArguments() {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments(split, split + (split ? count : 0));
  LocalFree(split);
  return arguments;
}

std::wstring AbsolutePath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(written);
  return full;
}

// The command line the manager starts: this program, then `arguments` less `dropped`, each path
// option's value made absolute, and the service flag.
std::wstring ServiceCommandLine(const std::vector<std::string>& dropped,
                                const std::vector<std::string>& pathOptions) {
  std::vector<std::wstring> arguments = OwnArguments();
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  std::wstring line = QuoteArgument(program) + L" " + sys::Widen(kServiceFlag);
  bool pathFollows = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::wstring argument = arguments[i];
    const std::string narrow = sys::Narrow(argument);
    if (std::find(dropped.begin(), dropped.end(), narrow) != dropped.end()) continue;
    if (pathFollows) {
      argument = AbsolutePath(argument);
      pathFollows = false;
    } else {
      for (const std::string& option : pathOptions) {
        if (narrow == option) {
          pathFollows = true;
        } else if (narrow.rfind(option + "=", 0) == 0) {
          argument =
              sys::Widen(option + "=") + AbsolutePath(sys::Widen(narrow.substr(option.size() + 1)));
        }
      }
    }
    line += L" " + QuoteArgument(argument);
  }
  return line;
}

// Waits while the service goes on stopping: as long as it reports progress within its wait
// hint. Whether it stopped.
bool WaitUntilStopped(SC_HANDLE service) {
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) return false;
  DWORD checkpoint = status.dwCheckPoint;
  auto progressed = std::chrono::steady_clock::now();
  while (status.dwCurrentState != SERVICE_STOPPED) {
    const auto hint = std::chrono::milliseconds(std::max<DWORD>(status.dwWaitHint, 2000));
    if (std::chrono::steady_clock::now() - progressed > hint) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCheckPoint != checkpoint) {
      checkpoint = status.dwCheckPoint;
      progressed = std::chrono::steady_clock::now();
    }
  }
  return true;
}

// The running service's side: what the manager has been told, and the stop it asked for.
class ServiceRun {
 public:
  ServiceRun(const ServiceWork& work, const std::function<void()>& stop,
             const std::string& logDir)
      : work_(work), stop_(stop), logDir_(logDir) {}

  void Main() {
    // Before anything is said: a service has no console.
    std::unique_ptr<ServiceLog> log;
    if (!logDir_.empty()) log = std::make_unique<ServiceLog>(logDir_);
    handle_ =
        RegisterServiceCtrlHandlerExW(sys::Widen(kServiceName).data(), &ServiceRun::Control, this);
    if (!handle_) return;
    Report(SERVICE_START_PENDING, kStartWaitHintMs);
    status_ = work_([this] { Report(SERVICE_RUNNING, 0); });
    std::thread ticker;
    {
      std::lock_guard lock(mutex_);
      workEnded_ = true;
      ticker = std::move(ticker_);
    }
    ended_.notify_all();
    if (ticker.joinable()) ticker.join();
    Report(SERVICE_STOPPED, 0, status_);
  }

  int Status() const { return status_; }

 private:
  static DWORD WINAPI Control(DWORD control, DWORD, void*, void* context) {
    auto* run = static_cast<ServiceRun*>(context);
    switch (control) {
      case SERVICE_CONTROL_STOP:
      case SERVICE_CONTROL_PRESHUTDOWN:
      case SERVICE_CONTROL_SHUTDOWN:
        run->Stop();
        return NO_ERROR;
      case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
      default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopAsked_ || workEnded_) return;
      stopAsked_ = true;
      // The manager's thread must not wait for the stop: a fresh checkpoint each second shows
      // it going on until the work has ended.
      ticker_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!ended_.wait_for(lock, std::chrono::milliseconds(kCheckpointEveryMs),
                                [this] { return workEnded_; })) {
          lock.unlock();
          Report(SERVICE_STOP_PENDING, kStopWaitHintMs);
          lock.lock();
        }
      });
    }
    Report(SERVICE_STOP_PENDING, kStopWaitHintMs);
    stop_();
  }

  // A status other than 0 is the work's own failure: the manager restarts the service.
  void Report(DWORD state, DWORD waitHint, int exitStatus = 0) {
    std::lock_guard lock(reportMutex_);
    if (stopped_) return;  // a stop asked just as the work ended by itself comes too late
    stopped_ = state == SERVICE_STOPPED;
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Told before the shutdown as well, when there is still time to finish a receipt.
    status.dwControlsAccepted =
        state == SERVICE_RUNNING
            ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PRESHUTDOWN | SERVICE_ACCEPT_SHUTDOWN
            : 0;
    status.dwWin32ExitCode = exitStatus == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = DWORD(exitStatus);
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? ++checkpoint_ : 0;
    status.dwWaitHint = waitHint;
    SetServiceStatus(handle_, &status);
  }

  ServiceWork work_;
  std::function<void()> stop_;
  std::string logDir_;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
  int status_ = 1;  // until the work has run
  std::mutex reportMutex_;
  DWORD checkpoint_ = 0;
  bool stopped_ = false;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool stopAsked_ = false;
  bool workEnded_ = false;
  std::thread ticker_;
};

ServiceRun* runningService = nullptr;  // the dispatcher's entry takes no context

void WINAPI ServiceMain(DWORD, wchar_t**) {
  runningService->Main();
}

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  // Backslashes are literal except before a quote, where each one needs a second: so before an
  // escaped quote inside, and before the closing quote.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

int InstallService(const std::vector<std::string>& dropped,
                   const std::vector<std::string>& pathOptions) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager) return Refused("install", GetLastError());
  const std::wstring commandLine = ServiceCommandLine(dropped, pathOptions);
  ServiceHandle service(CreateServiceW(
      manager.get(), sys::Widen(kServiceName).c_str(), L"paragond print agent", SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, commandLine.c_str(),
      nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!service) {
    const DWORD error = GetLastError();
    if (error == ERROR_SERVICE_EXISTS || error == ERROR_DUPLICATE_SERVICE_NAME) {
      std::fprintf(stderr,
                   "paragond: the service %s is already installed; to change its options, "
                   "remove it first (paragond --uninstall-service)\n",
                   kServiceName);
      return 1;
    }
    if (error == ERROR_SERVICE_MARKED_FOR_DELETE) {
      std::fprintf(stderr,
                   "paragond: the service %s is still being removed: close the Services window "
                   "and try again\n",
                   kServiceName);
      return 1;
    }
    return Refused("install", error);
  }
  // Read by the shop's staff in the Services window, and by whoever maintains the till.
  wchar_t about[] =
      L"Drukuje paragony na drukarce fiskalnej dla programów sprzedaży. "
      L"Prints receipts on the fiscal printer for the point-of-sale programs.";
  SERVICE_DESCRIPTIONW description{about};
  ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
  SC_ACTION actions[] = {{SC_ACTION_RESTART, kRestartSoonMs},
                         {SC_ACTION_RESTART, kRestartSoonMs},
                         {SC_ACTION_RESTART, kRestartLaterMs}};
  SERVICE_FAILURE_ACTIONSW failure{kFailureCountResetSeconds, nullptr, nullptr, 3, actions};
  if (!ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &failure)) {
    // Without its restarts the agent could stay down all day unseen: no half-made service.
    const DWORD error = GetLastError();
    DeleteService(service.get());
    std::fprintf(stderr, "paragond: cannot set the service %s to restart after a failure: %s\n",
                 kServiceName, sys::ErrorText(error).c_str());
    return 1;
  }
  // Also when it ends by itself with a failure status, not only when it crashes. Windows has
  // known this since Vista; a service manager that does not (Wine's) restarts after a crash only.
  SERVICE_FAILURE_ACTIONS_FLAG onAnyFailure{TRUE};
  const bool onEveryFailure =
      ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onAnyFailure);
  std::printf(
      "paragond: installed the service %s; it starts with Windows and restarts after %s, "
      "running:\n  %s\nStart it now with: sc start %s\n",
      kServiceName, onEveryFailure ? "a failure" : "a crash (this system cannot tell it more)",
      sys::Narrow(commandLine).c_str(), kServiceName);
  return 0;
}

int UninstallService() {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return Refused("remove", GetLastError());
  ServiceHandle service(OpenServiceW(manager.get(), sys::Widen(kServiceName).c_str(),
                                     SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) {
    const DWORD error = GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST) {
      std::fprintf(stderr, "paragond: the service %s is not installed\n", kServiceName);
      return 1;
    }
    return Refused("remove", error);
  }
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status)) return Refused("remove", GetLastError());
  const bool wasRunning = status.dwCurrentState != SERVICE_STOPPED;
  if (wasRunning) {
    if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE &&
        GetLastError() != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) {
      return Refused("stop", GetLastError());
    }
    std::printf("paragond: stopping the service %s...\n", kServiceName);
    std::fflush(stdout);
    if (!WaitUntilStopped(service.get())) {
      std::fprintf(stderr,
                   "paragond: the service %s did not stop; it was not removed (try again, or "
                   "stop it from the Services window)\n",
                   kServiceName);
      return 1;
    }
  }
  if (!DeleteService(service.get())) return Refused("remove", GetLastError());
  std::printf("paragond: %s the service %s; its journal and token stay in its state directory\n",
              wasRunning ? "stopped and removed" : "removed", kServiceName);
  return 0;
}

int RunAsService(const ServiceWork& work, const std::function<void()>& stop,
                 const std::string& logDir) {
  ServiceRun run(work, stop, logDir);
  runningService = &run;
  std::wstring name = sys::Widen(kServiceName);
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) {
    const DWORD error = GetLastError();
    runningService = nullptr;
    if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
      std::fprintf(stderr,
                   "paragond: %s is for the service manager; run paragond without it, or start "
                   "the service (sc start %s)\n",
                   kServiceFlag, kServiceName);
      return 2;
    }
    std::fprintf(stderr, "paragond: cannot run as a service: %s\n", sys::ErrorText(error).c_str());
    return 1;
  }
  runningService = nullptr;
  return run.Status();
}

}  // namespace paragon::agent
