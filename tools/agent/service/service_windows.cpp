#include "agent/service/service.h"

#include "agent/service/windows_service.h"
#include "system/system.h"

namespace paragon::agent {

void AddServiceOptions(CLI::App& app, ServiceChoice& choice) {
  app.add_flag("--install-service", choice.install,
               "register the agent, with the options given, as a Windows service that starts "
               "with Windows (as an administrator)");
  app.add_flag("--uninstall-service", choice.uninstall,
               "stop and remove the Windows service (as an administrator)");
  app.add_flag(kServiceFlag, choice.run)->group("");  // for the service manager alone
}

int RunAsChosen(const ServiceChoice& choice, const std::vector<std::string>& pathOptions,
                const AgentWork& work) {
  if (choice.uninstall) return UninstallService();
  if (choice.install) return InstallService({"--install-service"}, pathOptions);
  if (choice.run) return RunAsService(work, tools::sys::RequestStop);
  return work([] {});
}

}  // namespace paragon::agent
