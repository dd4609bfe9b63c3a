// One printer's agent: its journal, its worker and its HTTP server, run until a signal.
#pragma once

#include <functional>
#include <string>

#include "agent/broker/mqtt_options.h"
#include "agent/http/server.h"
#include "agent/jobs/worker.h"
#include "errors/error.h"

namespace paragon::agent {

struct AgentOptions {
  std::string name = "printer";  // names the journal file
  std::string stateDir;
  int keepDays = 90;  // printed and discarded jobs older than this leave the journal
  PrinterLine line;
  ServerOptions server;
  bool openPage = false;  // open the status page, paired, in the user's browser at the start
  MqttOptions mqtt;  // without a host, no link
  std::function<void()> onServing = [] {};  // once it serves: a service reports its start
  // Ends the program at once when going on would break a promise (the journal lost, a job from
  // the broker not kept); given by the program's top.
  tools::EndProgram endNow;
};

// Runs until a stop request (SIGINT or SIGTERM; on Windows a console's Ctrl+C, Ctrl+Break or
// closing, a parent's stop, or tools::sys::RequestStop, as a service's stop); the exit status.
int RunAgent(AgentOptions options);

}  // namespace paragon::agent
