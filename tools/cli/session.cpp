#include "session.h"

#include "outcome.h"
#include "port_problem.h"
#include "silence.h"

namespace paragon::cli {

namespace {

// ENQ is answered at once by a printer that is on; each query waits one second.
constexpr int kProbeQueries = 2;

void RequireAnswer(const std::string& port) {
  ResultCode r = PARAGON_OK;
  for (int i = 0; i < kProbeQueries; ++i) {
    CashRegisterStatus status;
    r = GetStatus_CashRegister(&status);
    if (r == PARAGON_OK) return;
  }
  const std::string why = tools::DescribeResult(r, 0);
  throw ToolError(Exit::kNoAnswer, port + ": the printer does not answer a status query (" + why +
                                       "): is it switched on, on this port, at this speed?");
}

}  // namespace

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
  AnswerSilenceBy(connection.waitSeconds);
  if (!connection.log.empty()) Check(Port_LoggingStart(connection.log.c_str()), "traffic log");
  const ResultCode opened = Port_Open(connection.port.c_str(), connection.baud);
  if (opened != PARAGON_OK) {
    if (!connection.log.empty()) (void)Port_LoggingStop();
    if (opened == PARAGON_ERR_PORT_OPEN) {
      throw ToolError(Exit::kPortOpen, WhyPortCannotOpen(connection.port));
    }
    Check(opened, connection.port);
  }
  if (probe == Probe::kAnswering) {
    try {
      RequireAnswer(connection.port);
    } catch (...) {
      (void)Port_Close();
      throw;
    }
  }
}

Session::~Session() {
  (void)Port_Close();  // also stops the traffic log
}

}  // namespace paragon::cli
