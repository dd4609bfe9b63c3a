/*
 * There is no service manager to answer to here, so the work runs directly with an empty serving
 * callback.
 */
#include "agent/service/service.h"

namespace paragon::agent {

void AddServiceOptions(CLI::App&, ServiceChoice&) {}

int RunAsChosen(const ServiceChoice&, const std::vector<std::string>&, const AgentWork& work) {
  return work([] {});
}

bool StartedByServiceManager(int, char**) {
  return false;
}

bool ExplainedToDoubleClick(int) {
  return false;
}

}  // namespace paragon::agent
