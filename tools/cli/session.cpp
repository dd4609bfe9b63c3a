#include "session.h"

#include "outcome.h"

namespace paragon::cli {

void AddConnectionOptions(CLI::App& command, Connection& connection) {
  command.add_option("-p,--port", connection.port, "serial port: COMn, /dev/ttyUSB0, a pty path")
      ->required();
  command.add_option("-b,--baud", connection.baud, "line speed")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command.add_option("--log", connection.log, "write every byte on the line to FILE");
}

Session::Session(const Connection& connection) {
  if (!connection.log.empty()) Check(Port_LoggingStart(connection.log.c_str()), "traffic log");
  const ResultCode opened = Port_Open(connection.port.c_str(), connection.baud);
  if (opened != PARAGON_OK) {
    if (!connection.log.empty()) (void)Port_LoggingStop();
    Check(opened, connection.port);
  }
}

Session::~Session() {
  (void)Port_Close();  // also stops the traffic log
}

}  // namespace paragon::cli
