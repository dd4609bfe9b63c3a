// The system's service manager on the command line: on Windows, --install-service,
// --uninstall-service and the hidden --service its registered command line carries; elsewhere
// none (the systemd units serve there) and the agent simply runs.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace paragon::agent {

struct ServiceChoice {
  bool install = false;
  bool uninstall = false;
  bool run = false;  // started by the service manager
  // Where a run under the service manager writes what the agent says (service_log.h): its
  // state directory; nowhere when empty.
  std::string logDir;
};

// Adds the service options this system has.
void AddServiceOptions(CLI::App& app, ServiceChoice& choice);

// The agent's work: `serving` is to be called once it serves; the exit status.
using AgentWork = std::function<int(const std::function<void()>& serving)>;

// Does what `choice` asks: registers the service with the options given (the values of
// `pathOptions` made absolute), removes it, or runs `work` under the service manager, stopped
// as a console's Ctrl+C stops it; with nothing chosen, runs `work` as it is. The exit status.
int RunAsChosen(const ServiceChoice& choice, const std::vector<std::string>& pathOptions,
                const AgentWork& work);

// Whether the command line is the one the service manager starts (on Windows, it carries the
// hidden service flag): one it refuses is then said in the service's log and its exit status,
// not on a console nobody sees.
bool StartedByServiceManager(int argc, char** argv);

// A program started with no arguments in a console of its own (on Windows, double-clicked in
// the Explorer) would flash its refusal and close: it says instead what it is and how to run
// it, and waits for a key. Whether it did (never on other systems).
bool ExplainedToDoubleClick(int argc);

}  // namespace paragon::agent
