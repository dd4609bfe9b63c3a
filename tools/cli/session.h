// The connection every subcommand makes, through the receipt engine: the traffic log (when
// asked), the port, a quick look whether the printer answers at all, and the failures that end
// the program with the printer's or the library's words. While it is open, Ctrl+C (SIGINT,
// SIGTERM) asks the engine to stop: a receipt not yet ended is cancelled and the cancel
// confirmed, one whose end was sent is finished; the program then ends as interrupted.
#pragma once

#include <paragon/paragon.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <memory>
#include <string>

#include "cli/exit_status.h"
#include "receipt/engine.h"
#include "receipt/outcome.h"
#include "system/system.h"

namespace paragon::cli {

struct Connection {
  std::string port;
  int baud = 9600;
  std::string log;
  int waitSeconds = 0;  // more waiting for a silent printer after the library's limit
};

// Gives a subcommand the options of the connection.
void AddConnectionOptions(CLI::App& command, Connection& connection);

using tools::Check;
using tools::Failure;

// Opened for one subcommand; closes the port (and so the log) when it goes. A port that cannot
// be opened throws EngineError kPort with the reason; unless told otherwise, a printer that
// does not answer a status query within about two seconds throws kNoAnswer before any long
// command is sent.
class Session {
 public:
  enum class Probe { kAnswering, kNone };
  explicit Session(const Connection& connection, Probe probe = Probe::kAnswering);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  tools::Engine& engine() { return *engine_; }
  // Throws ToolError kInterrupted when a stop was asked for; a command calls it once its
  // outcome is told.
  void EndIfStopped() const;

 private:
  std::unique_ptr<tools::Engine> engine_;
  std::atomic<bool> stopped_{false};
  std::unique_ptr<tools::sys::StopWatch> watch_;
};

}  // namespace paragon::cli
