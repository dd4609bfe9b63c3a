#include "agent/setup/config.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "agent/setup/security.h"
#include "system/sockets.h"
#include "system/system.h"

namespace paragon::agent {

namespace {

// A free TCP port on `bind` as the system hands one out.
int FreePort(const std::string& bind) {
  const socket_t sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  socklen_t length = sizeof address;
  int port = -1;
  if (sock != INVALID_SOCKET && inet_pton(AF_INET, bind.c_str(), &address.sin_addr) == 1 &&
      ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (sock != INVALID_SOCKET) tools::sys::CloseSocket(sock);
  if (port < 0) throw SetupError("no free port on " + bind + " for a printer's agent");
  return port;
}

// The printer's HTTP port: the configured one, else the one chosen at its first start, kept in
// STATE_DIR/NAME.http-port, so that its tills find it again after every restart.
int HttpPort(const nlohmann::json& p, const std::string& name, const std::string& bind,
             const std::string& stateDir) {
  if (p.contains("http_port")) return p.at("http_port").get<int>();
  const std::string path = stateDir + "/" + name + ".http-port";
  int port = 0;
  if (std::ifstream kept(tools::sys::Utf8Path(path)); kept >> port && port > 0 && port < 65536) return port;
  port = FreePort(bind);
  std::ofstream(tools::sys::Utf8Path(path)) << port << "\n";
  return port;
}

std::vector<std::string> PrinterArguments(const nlohmann::json& all, const nlohmann::json& p,
                                          const std::string& stateDir) {
  const std::string name = p.at("name").get<std::string>();
  if (std::string why = NameProblem(name); !why.empty()) throw SetupError(why);
  const std::string bind = all.value("bind", std::string("127.0.0.1"));
  const int keepDays = all.value("keep_days", 90);
  if (keepDays < 1 || keepDays > 36500) throw SetupError("\"keep_days\" is 1 to 36500");
  std::vector<std::string> args = {"--name",      name,
                                   "--port",      p.at("port").get<std::string>(),
                                   "--baud",      std::to_string(p.value("baud", 9600)),
                                   "--http-port", std::to_string(HttpPort(p, name, bind, stateDir)),
                                   "--bind",      bind,
                                   "--state-dir", stateDir,
                                   "--keep-days", std::to_string(keepDays)};
  // The broker link: "mqtt" for all, each printer's own "mqtt" (its user and password file)
  // over it; the printer's name names its topics.
  nlohmann::json mqtt = all.value("mqtt", nlohmann::json::object());
  mqtt.update(p.value("mqtt", nlohmann::json::object()));
  if (mqtt.contains("host")) {
    args.insert(args.end(), {"--mqtt-host", mqtt.at("host").get<std::string>(), "--mqtt-port",
                             std::to_string(mqtt.value("port", 1883))});
    for (const auto& [key, option] : {std::pair{"site", "--mqtt-site"}, {"user", "--mqtt-user"},
                                      {"password_file", "--mqtt-password-file"},
                                      {"cafile", "--mqtt-cafile"},
                                      {"certfile", "--mqtt-certfile"},
                                      {"keyfile", "--mqtt-keyfile"}}) {
      if (mqtt.contains(key)) args.insert(args.end(), {option, mqtt.at(key).get<std::string>()});
    }
    if (mqtt.value("tls", false)) args.push_back("--mqtt-tls");
  }
  for (const auto& origin : all.value("allow_origins", nlohmann::json::array())) {
    args.push_back("--allow-origin");
    args.push_back(origin.get<std::string>());
  }
  return args;
}

// The pause before an agent that ended is started again: it grows while the agent keeps
// ending soon after its start (a port taken, a printer path wrong), up to a minute.
struct Restarts {
  static constexpr std::chrono::seconds kFirst{1}, kLongest{60}, kSettled{60};
  std::chrono::seconds pause{0};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  std::chrono::seconds Next() {
    const bool settled = std::chrono::steady_clock::now() - started >= kSettled;
    pause = settled || pause.count() == 0 ? kFirst : std::min(pause * 2, kLongest);
    return pause;
  }
};

}  // namespace

std::string NameProblem(const std::string& name, const std::string& whose) {
  if (name.empty() || name.size() > 40) return whose + " has 1 to 40 characters";
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) {
      return whose + " holds only the letters a to z and A to Z (no Polish ones), digits, '-' "
                     "and '_': " + name;
    }
  }
  return {};
}

int RunConfigured(const std::string& path, const std::string& self) {
  std::ifstream in(tools::sys::Utf8Path(path));
  if (!in) throw SetupError(path + ": cannot be read");
  const nlohmann::json all = nlohmann::json::parse(in);
  const std::string stateDir = StateDirectory(all.value("state_dir", std::string()));
  (void)LoadOrCreateToken(stateDir);  // made once, before the agents share it
  struct Agent {
    std::vector<std::string> args;
    Restarts restarts;
  };
  // Each agent is this very program, whatever name it was started by (argv[0] may be a bare
  // name found through PATH, or a path relative to a directory since left).
  tools::sys::Children children;
  std::map<tools::sys::Children::Id, Agent> agents;
  for (const auto& printer : all.at("printers")) {
    const auto args = PrinterArguments(all, printer, stateDir);
    agents[children.Start(self, args)] = {args, {}};
  }
  while (!children.StopRequested()) {
    const auto ended = children.WaitForEnd();
    auto it = agents.find(ended);
    if (it == agents.end() || children.StopRequested()) continue;
    Agent agent = std::move(it->second);
    agents.erase(it);
    const auto pause = agent.restarts.Next();
    std::fprintf(stderr, "paragond: the agent for %s ended; starting it again in %lld s\n",
                 agent.args[1].c_str(), static_cast<long long>(pause.count()));
    // Slept in pieces, so that a stop meanwhile is not kept waiting.
    for (auto left = pause; left.count() > 0 && !children.StopRequested();
         left -= std::chrono::seconds(1)) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (children.StopRequested()) break;
    agent.restarts.started = std::chrono::steady_clock::now();
    agents[children.Start(self, agent.args)] = std::move(agent);
  }
  children.StopAll();
  return 0;
}

}  // namespace paragon::agent
