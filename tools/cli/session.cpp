/*
 * Puts the connection's options on a subcommand and opens the receipt engine with the values read.
 * A stop signal sets a shared flag and interrupts the engine; the flag becomes an exception only
 * when the command calls EndIfStopped.
 */
#include "cli/session.h"

namespace paragon::cli {

void AddConnectionOptions(CLI::App& command, Connection& connection) {
  command.add_option("-p,--port", connection.port, "serial port: COMn, /dev/ttyUSB0, a pty path")
      ->required();
  command.add_option("-b,--baud", connection.baud, "line speed")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command.add_option("--log", connection.log, "write every byte on the line to FILE");
  command
      .add_option("--wait", connection.waitSeconds,
                  "when the printer stays silent past its limit, wait SECONDS more before "
                  "giving up")
      ->capture_default_str()
      ->check(CLI::Range(0, 3600));
}

Session::Session(const Connection& connection, Probe probe) {
  engine_ = tools::Engine::Open({connection.port, connection.baud, connection.log,
                                 connection.waitSeconds, probe == Probe::kAnswering});
  // Made after engine_, which its handler uses, and declared last in the class so that it is
  // destroyed before the engine.
  watch_ = std::make_unique<tools::sys::StopWatch>([this] {
    stopped_ = true;
    engine_->Interrupt();
  });
}

Session::~Session() = default;

void Session::EndIfStopped() const {
  if (stopped_) throw ToolError(Exit::kInterrupted, "interrupted");
}

}  // namespace paragon::cli
