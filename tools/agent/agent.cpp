#include "agent/agent.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "agent/journal/journal.h"
#include "agent/journal/retention.h"
#include "agent/setup/pairing.h"
#include "system/sockets.h"
#include "system/system.h"

namespace paragon::agent {

int RunAgent(AgentOptions o) {
  // Watched before any other thread starts. A request that comes before the server exists is
  // held until then, and one that comes once it is gone does nothing.
  Server* serving = nullptr;
  std::mutex servingMutex;
  bool stopAsked = false;
  tools::sys::StopWatch stopWatch([&] {
    std::lock_guard<std::mutex> lock(servingMutex);
    stopAsked = true;
    if (serving) serving->Stop();
  });

  Journal journal(o.stateDir + "/" + o.name + ".journal");
  Retention retention(journal, o.keepDays);
  Events events;
  Metrics metrics;
  Worker worker(journal, events, metrics, o.line, o.endNow);
  Submissions submissions(journal, worker, events);
  Server server(o.server, journal, worker, events, submissions, metrics);
  {
    std::lock_guard<std::mutex> lock(servingMutex);
    serving = &server;
    if (stopAsked) server.Stop();
  }
  // However this function ends, the server is out of the stop's reach before it is gone.
  const auto detach = [&](Server*) {
    std::lock_guard<std::mutex> lock(servingMutex);
    serving = nullptr;
  };
  const std::unique_ptr<Server, decltype(detach)> attached(&server, detach);
  const int port = server.Bind();
  if (port < 0) {
    const std::string why = tools::sys::ListenProblem(o.server.bind, o.server.port);
    std::fprintf(stderr, "paragond: cannot listen on %s:%d%s%s\n", o.server.bind.c_str(),
                 o.server.port, why.empty() ? "" : ": ", why.c_str());
    return 1;
  }
  const std::string pairing =
      WritePairingPage(o.stateDir, o.name, PageAddress(o.server.bind, port), o.server.token);
  std::unique_ptr<BrokerLink> link;
  if (!o.mqtt.host.empty()) {
    o.mqtt.maxBody = o.server.maxBody;
    o.mqtt.oldSessionMark = o.stateDir + "/" + o.name + ".old-broker-session-taken";
    link = StartMqttLink(o.mqtt, journal, submissions, events, worker, metrics, o.endNow);
  }
  worker.Start();
  std::printf("paragond: %s on %s, listening on http://%s:%d\n", o.name.c_str(),
              o.line.port.c_str(), o.server.bind.c_str(), port);
  std::fflush(stdout);
  // Beside the agent's other messages: the first line of its output stays the one that says
  // where it listens, for the programs that start it.
  std::fprintf(stderr, "paragond: the status page, paired with this agent: %s\n", pairing.c_str());
  o.onServing();
  if (o.openPage && !tools::sys::OpenInBrowser(pairing)) {
    std::fprintf(stderr, "paragond: cannot start a browser to open the status page\n");
  }
  server.Serve();
  if (link) link->Stop();
  worker.Stop();
  return 0;
}

}  // namespace paragon::agent
