// The service code under the service manager, around a stand-in for the agent's work: it serves
// until asked to stop, then takes --finish-ms to finish the job it holds, as the agent finishes
// the receipt at the printer. It writes what it did to <state dir>/work.log, one line a step.
//
//   service_stand_in --install-service [--state-dir DIR] [--finish-ms N]
//   service_stand_in --uninstall-service
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "windows_service.h"

namespace {

void Log(const std::string& dir, const char* step) {
  if (FILE* f = std::fopen((dir + "\\work.log").c_str(), "a")) {
    std::fprintf(f, "%s\n", step);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace paragon::agent;
  std::string stateDir;
  int finishMs = 0;
  bool install = false, uninstall = false, service = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--install-service") {
      install = true;
    } else if (arg == "--uninstall-service") {
      uninstall = true;
    } else if (arg == kServiceFlag) {
      service = true;
    } else if (arg == "--state-dir" && i + 1 < argc) {
      stateDir = argv[++i];
    } else if (arg == "--finish-ms" && i + 1 < argc) {
      finishMs = std::stoi(argv[++i]);
    } else {
      std::fprintf(stderr, "service_stand_in: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (install) return InstallService({"--install-service"}, {"--state-dir"});
  if (uninstall) return UninstallService();
  if (!service) {
    std::fprintf(stderr, "service_stand_in: --install-service, --uninstall-service or %s\n",
                 kServiceFlag);
    return 2;
  }
  std::mutex mutex;
  std::condition_variable asked;
  bool stopAsked = false;
  return RunAsService(
      [&](const std::function<void()>& serving) {
        const std::string dir = stateDir.empty() ? DefaultServiceStateDirectory() : stateDir;
        Log(dir, "serving");
        serving();
        std::unique_lock lock(mutex);
        asked.wait(lock, [&] { return stopAsked; });
        Log(dir, "finishing");
        std::this_thread::sleep_for(std::chrono::milliseconds(finishMs));
        Log(dir, "finished");
        return 0;
      },
      [&] {
        std::lock_guard lock(mutex);
        stopAsked = true;
        asked.notify_all();
      });
}
