#include "agent.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include "journal.h"
#include "pairing.h"
#include "retention.h"

namespace paragon::agent {

int RunAgent(AgentOptions o) {
  // The signals are taken by a thread of their own; every other thread is started with them
  // blocked.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Journal journal(o.stateDir + "/" + o.name + ".journal");
  Retention retention(journal, o.keepDays);
  Events events;
  Worker worker(journal, events, o.line);
  Submissions submissions(journal, worker, events);
  Server server(o.server, journal, worker, events, submissions);
  const int port = server.Bind();
  if (port < 0) {
    std::fprintf(stderr, "paragond: cannot listen on %s:%d\n", o.server.bind.c_str(),
                 o.server.port);
    return 1;
  }
  const std::string pairing =
      WritePairingPage(o.stateDir, o.name, PageAddress(o.server.bind, port), o.server.token);
  std::optional<MqttLink> link;
  if (!o.mqtt.host.empty()) {
    o.mqtt.maxBody = o.server.maxBody;
    link.emplace(o.mqtt, submissions, events, worker);
    link->Start();
  }
  worker.Start();
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopping, &signal);
    server.Stop();
  });
  std::printf("paragond: %s on %s, listening on http://%s:%d\n", o.name.c_str(),
              o.line.port.c_str(), o.server.bind.c_str(), port);
  std::fflush(stdout);
  // Beside the agent's other messages: the first line of its output stays the one that says
  // where it listens, for the programs that start it.
  std::fprintf(stderr, "paragond: the status page, paired with this agent: %s\n", pairing.c_str());
  if (o.openPage && !OpenInBrowser(pairing)) {
    std::fprintf(stderr, "paragond: cannot start xdg-open to open the status page\n");
  }
  server.Serve();
  if (link) link->Stop();
  worker.Stop();
  // The server may also have stopped on its own; the stopper waits for a signal in any case.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}

}  // namespace paragon::agent
