// The connection every subcommand makes: the traffic log (when asked), the port, and the
// failures that end the program with the printer's or the library's words.
#pragma once

#include <paragon/paragon.h>

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>

namespace paragon::cli {

struct Connection {
  std::string port;
  int baud = 9600;
  std::string log;
};

// Gives a subcommand the options of the connection.
void AddConnectionOptions(CLI::App& command, Connection& connection);

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a Failure "what: meaning" when result is not PARAGON_OK.
void Check(ResultCode result, const std::string& what);

// Opened for one subcommand; closes the port (and so the log) when it goes.
class Session {
 public:
  explicit Session(const Connection& connection);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

}  // namespace paragon::cli
