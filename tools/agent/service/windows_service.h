// paragond as a Windows service: registered with the service manager, removed from it, and run
// by it. The agent itself knows nothing of the service manager: it is handed a function to call
// once it serves and asked to stop as a console stop or SIGTERM would ask it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace paragon::agent {

// The service's name, as `sc start` and the Services window know it.
inline constexpr char kServiceName[] = "paragond";

// The hidden option that the registered command line carries: the program runs under the
// service manager.
inline constexpr char kServiceFlag[] = "--service";

// Registers the service to start with Windows and to be restarted after a failure, running this
// program with `arguments` (this process's own, as given, less `dropped`) and kServiceFlag.
// Relative paths given to `pathOptions` become absolute: the service starts elsewhere.
// Says what it did, or why it could not, on the console; the exit status.
int InstallService(const std::vector<std::string>& dropped,
                   const std::vector<std::string>& pathOptions);

// Stops the service if it runs (waiting while it finishes the job at the printer), then removes
// it. Says what it did, or why it could not; the exit status.
int UninstallService();

// The work the service runs: `serving` is to be called once it serves; the exit status.
using ServiceWork = std::function<int(const std::function<void()>& serving)>;

// Runs `work` under the service manager, which is told each state as it comes; a stop, or the
// system's shutdown coming, calls `stop` once and reports the stop as pending, with a fresh checkpoint
// every second, until `work` returns. The exit status; when the process was not started by the
// service manager, says so and returns 2. What the work says goes to the log in `logDir`
// (service_log.h; nowhere when empty).
int RunAsService(const ServiceWork& work, const std::function<void()>& stop,
                 const std::string& logDir);

// How Windows reads `argument` back from a command line: quoted and escaped where needed.
std::wstring QuoteArgument(const std::wstring& argument);

}  // namespace paragon::agent
