/*
 * Reads the JSON configuration and keeps a child process running for each printer in it.
 * RunConfigured turns a printer's entry into command-line arguments, and Start forks and executes
 * this same program with them; a map from process id to arguments lets an ended child be started
 * again with the same ones. OnStop only sets a flag, which the loop checks before it waits for a
 * child; after the loop the children are told to end and then waited for.
 */
#include "config.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "security.h"

namespace paragon::agent {

namespace {

volatile sig_atomic_t stopRequested = 0;
extern "C" void OnStop(int) {
  stopRequested = 1;
}

std::vector<std::string> PrinterArguments(const nlohmann::json& all, const nlohmann::json& p,
                                          const std::string& stateDir) {
  const std::string name = p.at("name").get<std::string>();
  if (std::string why = CheckName(name); !why.empty()) throw SetupError(why);
  // The name's value must stay at index 1: RunConfigured takes it from there for its message when
  // an agent ends.
  std::vector<std::string> args = {"--name",      name,
                                   "--port",      p.at("port").get<std::string>(),
                                   "--baud",      std::to_string(p.value("baud", 9600)),
                                   "--http-port", std::to_string(p.value("http_port", 0)),
                                   "--bind",      all.value("bind", std::string("127.0.0.1")),
                                   "--state-dir", stateDir};
  for (const auto& origin : all.value("allow_origins", nlohmann::json::array())) {
    args.push_back("--allow-origin");
    args.push_back(origin.get<std::string>());
  }
  return args;
}

pid_t Start(const std::string& self, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::vector<char*> argv = {const_cast<char*>(self.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(self.c_str(), argv.data());
  std::perror("paragond: exec");
  // Reached only when execv fails. _exit leaves without flushing the stdio buffers copied from the
  // parent, which exit would write a second time.
  _exit(127);
}

}  // namespace

std::string CheckName(const std::string& name) {
  if (name.empty() || name.size() > 40) return "a printer's name has 1 to 40 characters";
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return "a printer's name holds only letters, digits, '-' and '_': " + name;
  }
  return {};
}

int RunConfigured(const std::string& path, const std::string& self) {
  std::ifstream in(path);
  if (!in) throw SetupError(path + ": cannot be read");
  const nlohmann::json all = nlohmann::json::parse(in);
  const std::string stateDir = StateDirectory(all.value("state_dir", std::string()));
  (void)LoadOrCreateToken(stateDir);  // made once, before the agents share it
  std::map<pid_t, std::vector<std::string>> agents;
  for (const auto& printer : all.at("printers")) {
    const auto args = PrinterArguments(all, printer, stateDir);
    agents[Start(self, args)] = args;
  }
  // The zeroed flags leave out SA_RESTART, so a signal makes a waiting waitpid return an error and
  // the loop looks at stopRequested again.
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  while (!stopRequested) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    if (ended < 0) continue;  // a signal
    auto it = agents.find(ended);
    if (it == agents.end() || stopRequested) continue;
    std::fprintf(stderr, "paragond: the agent for %s ended; starting it again\n",
                 it->second[1].c_str());
    // Keeps an agent that fails right at its start from being started over and over without a
    // pause.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A copy, since erasing the entry destroys the vector `it` refers to.
    const auto args = it->second;
    agents.erase(it);
    agents[Start(self, args)] = args;
  }
  // All are signalled before the first wait, so that they shut down side by side.
  for (const auto& [pid, args] : agents) kill(pid, SIGTERM);
  for (const auto& [pid, args] : agents) waitpid(pid, nullptr, 0);
  return 0;
}

}  // namespace paragon::agent
