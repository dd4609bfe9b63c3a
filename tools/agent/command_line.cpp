#include "agent/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "agent/agent.h"
#include "agent/service/service.h"
#include "agent/setup/config.h"
#include "agent/setup/security.h"
#include "mqtt/broker_command_line.h"
#include "receipt/version.h"
#include "system/system.h"

namespace paragon::agent {

namespace {

// One printer's agent, the agents of a configuration, or the token shown; the exit status.
int RunAgentAsAsked(AgentOptions& o, const std::string& config, bool showToken, const CLI::App& app,
                    const std::string& self) {
  try {
    if (!config.empty()) {
      o.onServing();  // the agents start at once, each on its own
      return RunConfigured(config, self);
    }
    o.stateDir = StateDirectory(o.stateDir);
    o.server.token = LoadOrCreateToken(o.stateDir);
    if (showToken) {
      std::printf("%s\n", o.server.token.c_str());
      return 0;
    }
    // Root's journal there would be one the service could not open.
    if (const std::string owner = tools::sys::OtherOwnerWhenRoot(o.stateDir); !owner.empty()) {
      std::fprintf(stderr,
                   "paragond: %s belongs to the user %s: run the agent as that user (its "
                   "service, or runuser -u %s -- paragond ...), not as root\n",
                   o.stateDir.c_str(), owner.c_str(), owner.c_str());
      return 1;
    }
    if (o.line.port.empty()) {
      std::fprintf(stderr, "paragond: --port is required\n%s", app.help().c_str());
      return 2;
    }
    if (!o.mqtt.host.empty()) {
      if (o.mqtt.printer.empty()) o.mqtt.printer = o.name;
      if (std::string why = MqttOptionsProblem(o.mqtt); !why.empty()) {
        std::fprintf(stderr, "paragond: %s\n", why.c_str());
        return 2;
      }
    }
    // Found now, it ends the start with its reason; found at the worker's first call, it would
    // end an agent that already listens.
    if (const std::string why = tools::LibraryProblem(); !why.empty()) {
      std::fprintf(stderr, "paragond: %s\n", why.c_str());
      return 1;
    }
    return RunAgent(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paragond: %s\n", e.what());
    return 1;
  }
}

// The service's state directory, where its log goes; none when it cannot be made (the service
// then says why on its way to stopping, with nowhere to write it).
std::string ServiceLogDirectory(const std::string& given) {
  try {
    return StateDirectory(given);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

int RunCommandLine(int argc, char** argv, tools::EndProgram endNow) {
  CLI::App app{"paragond: the local print agent for a fiscal receipt printer", "paragond"};
  app.set_version_flag("--version", tools::VersionText("paragond"));
  AgentOptions o;
  o.endNow = std::move(endNow);
  bool showToken = false;
  std::string config;
  app.add_option("-p,--port", o.line.port, "the printer's serial port");
  app.add_option("-b,--baud", o.line.baud, "line speed")->capture_default_str();
  app.add_option("--http-port", o.server.port, "HTTP port (0: any free one, printed at start)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_option("--bind", o.server.bind, "address to listen on")->capture_default_str();
  app.add_option("--allow-origin", o.server.origins,
                 "a web page origin allowed to call the agent, e.g. https://till.example");
  app.add_option("--state-dir", o.stateDir,
                 "journal and token (default " + tools::sys::StateDirectoryHelp("paragond") + ")");
  app.add_option("--name", o.name, "the printer's name, which names its journal")
      ->capture_default_str()
      ->check(CLI::Validator([](std::string& name) { return NameProblem(name); }, "NAME"));
  app.add_option("--max-body", o.server.maxBody, "largest request body in bytes")
      ->capture_default_str();
  app.add_option("--keep-days", o.keepDays,
                 "printed and discarded jobs older than this many days leave the journal")
      ->capture_default_str()
      ->check(CLI::Range(1, 36500));
  int intervalMs = 1000;
  app.add_option("--status-interval-ms", intervalMs, "how often the idle printer is read")
      ->capture_default_str()
      ->check(CLI::Range(50, 600000));
  app.add_option("--mqtt-host", o.mqtt.host,
                 "an MQTT broker to take jobs from (see the README; not on Windows)");
  mqtt::AddBrokerOptions(app, o.mqtt);
  app.add_option("--mqtt-site", o.mqtt.site, "the site's name in the broker's topics");
  app.add_option("--mqtt-printer", o.mqtt.printer,
                 "the printer's name in the broker's topics (default: --name)");
  app.add_flag("--token", showToken, "print the token (made at the first start) and exit");
  app.add_flag("--open", o.openPage,
               "open the status page, paired with this agent, in the browser at the start");
  app.add_option("--config", config, "several printers: a JSON file (see the README)");
  ServiceChoice service;
  AddServiceOptions(app, service);
  if (ExplainedToDoubleClick(argc)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (!StartedByServiceManager(argc, argv)) return app.exit(e);
    // Said in the service's log, and its exit status is the manager's.
    service = {false, false, true, ServiceLogDirectory(o.stateDir)};
    return RunAsChosen(service, {}, [&](const std::function<void()>&) {
      return app.exit(e) == 0 ? 0 : 2;  // as a malformed command line is refused after parsing
    });
  }
  if (service.run) service.logDir = ServiceLogDirectory(o.stateDir);
  if (service.install && o.line.port.empty() && config.empty()) {
    std::fprintf(stderr, "paragond: the service needs the printer's --port (or --config)\n");
    return 2;
  }
  paragon::tools::sys::KeepNewFilesPrivate();  // the journal holds what was sold
  o.line.statusInterval = std::chrono::milliseconds(intervalMs);
  // Kept in the service's command line, where they must not depend on the directory it starts in.
  const std::vector<std::string> pathOptions = {"--state-dir", "--config", "--mqtt-password-file",
                                                "--mqtt-cafile"};
  return RunAsChosen(service, pathOptions, [&](const std::function<void()>& serving) {
    o.onServing = serving;
    return RunAgentAsAsked(o, config, showToken, app, argv[0]);
  });
}

}  // namespace paragon::agent