// The exit status by the kind of failure, so that a script can tell a missing port from a
// silent printer, a refusal and a receipt whose outcome nobody knows.
#pragma once

#include <paragon/paragon.h>

#include <exception>
#include <string>

#include "errors/error.h"

namespace paragon::cli {

enum class Exit : int {
  kDone = 0,
  kOther = 1,
  kUsage = 2,     // the command line is malformed
  kPortOpen = 3,  // the port cannot be opened
  kNoAnswer = 4,  // the printer does not answer
  kRefused = 5,   // the printer refused, or is not ready for the job
  kUnknown = 6,   // the printer got the job, but whether it was carried out is unknown
  kInterrupted = 130,  // Ctrl+C or a stop request: what was at the printer was ended first
};

// A failure of the tool's own, with its kind.
class ToolError : public tools::Error {
 public:
  ToolError(Exit kind, const std::string& what) : tools::Error(what), kind_(kind) {}
  Exit kind() const { return kind_; }

 private:
  Exit kind_;
};

// The kind of a library result: a refusal, a silence, or anything else.
Exit KindOf(ResultCode result);

// The exit status for what ended the program.
int ExitStatusOf(const std::exception& e);

}  // namespace paragon::cli
