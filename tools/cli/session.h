// The connection every subcommand makes: the traffic log (when asked), the port, and the
// failures that end the program with the printer's or the library's words.
#pragma once

#include <paragon/paragon.h>

#include <CLI/CLI.hpp>
#include <string>

#include "outcome.h"

namespace paragon::cli {

struct Connection {
  std::string port;
  int baud = 9600;
  std::string log;
};

// Gives a subcommand the options of the connection.
void AddConnectionOptions(CLI::App& command, Connection& connection);

using tools::Check;
using tools::Failure;

// Opened for one subcommand; closes the port (and so the log) when it goes.
class Session {
 public:
  explicit Session(const Connection& connection);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

}  // namespace paragon::cli
