// One printer's agent: its journal, its worker and its HTTP server, run until a signal.
#pragma once

#include <string>

#include "mqtt_link.h"
#include "server.h"
#include "worker.h"

namespace paragon::agent {

struct AgentOptions {
  std::string name = "printer";  // names the journal file
  std::string stateDir;
  int keepDays = 90;  // printed and discarded jobs older than this leave the journal
  PrinterLine line;
  ServerOptions server;
  bool openPage = false;  // open the status page, paired, in the user's browser at the start
  MqttOptions mqtt;  // without a host, no link
};

// Runs until SIGINT or SIGTERM; the exit status.
int RunAgent(AgentOptions options);

}  // namespace paragon::agent
