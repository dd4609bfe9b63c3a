/*
 * Turns the parsed flags into one action: remove the service, register it, run under the service
 * manager, or run the work directly. StartedByServiceManager reads the raw arguments instead, so
 * its answer does not depend on CLI11 accepting them. ExplainedToDoubleClick acts only when there
 * are no arguments and the console is the program's own.
 */
#include "agent/service/service.h"

#include <cstdio>
#include <cstring>

#include "agent/service/windows_service.h"
#include "system/system.h"

namespace paragon::agent {

void AddServiceOptions(CLI::App& app, ServiceChoice& choice) {
  app.add_flag("--install-service", choice.install,
               "register the agent, with the options given, as a Windows service that starts "
               "with Windows (as an administrator)");
  app.add_flag("--uninstall-service", choice.uninstall,
               "stop and remove the Windows service (as an administrator)");
  // The empty group keeps the flag out of CLI11's help.
  app.add_flag(kServiceFlag, choice.run)->group("");  // for the service manager alone
}

int RunAsChosen(const ServiceChoice& choice, const std::vector<std::string>& pathOptions,
                const AgentWork& work) {
  if (choice.uninstall) return UninstallService();
  // The install flag is left out of the registered command line: install is tested before run, so
  // a start carrying both would install again instead of serving.
  if (choice.install) return InstallService({"--install-service"}, pathOptions);
  if (choice.run) return RunAsService(work, tools::sys::RequestStop, choice.logDir);
  return work([] {});
}

bool StartedByServiceManager(int argc, char** argv) {
  // Starts at 1 to skip the program's name.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kServiceFlag) == 0) return true;
  }
  return false;
}

bool ExplainedToDoubleClick(int argc) {
  if (argc > 1 || !tools::sys::ConsoleIsOwn()) return false;
  std::printf(
      "paragond is the print agent: it holds the fiscal printer's port and prints the receipts\n"
      "that point-of-sale programs send it over HTTP. It runs from a command prompt or as a\n"
      "Windows service, and needs the printer's port.\n"
      "\n"
      "In a command prompt (paragond --help lists every option):\n"
      "  paragond --port COM3\n"
      "\n"
      "As a service that starts with Windows, in a command prompt opened with \"Run as\n"
      "administrator\":\n"
      "  paragond --install-service --port COM3\n"
      "  sc start paragond\n"
      "\n"
      "Its journal, token and log are kept in %%ProgramData%%\\paragond.\n"
      "\n"
      "Press a key to close this window.\n");
  std::fflush(stdout);
  tools::sys::WaitForKey();
  return true;
}

}  // namespace paragon::agent
