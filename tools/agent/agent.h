// One printer's agent: its journal, its worker and its HTTP server, run until a signal.
#pragma once

#include <string>

#include "server.h"
#include "worker.h"

namespace paragon::agent {

struct AgentOptions {
  std::string name = "printer";  // names the journal file
  std::string stateDir;
  PrinterLine line;
  ServerOptions server;
};

// Runs until SIGINT or SIGTERM; the exit status.
int RunAgent(AgentOptions options);

}  // namespace paragon::agent
