// The one shape of every failure the engine reports: what went wrong (the kind), what became of
// the job (the outcome), the field at fault, the printer's own refusal and its conditions. The
// C interface, the command-line tool, the agent and the Python package all read this.
#pragma once

#include <paragon/paragon.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"

namespace paragon::tools {

enum class ErrorKind {
  kInvalid,      // the input breaks a rule; nothing was sent
  kNotReady,     // the printer's state forbids the job; nothing was sent
  kPaperOut,     // the paper has run out
  kRefused,      // the printer refused a command
  kNoAnswer,     // the printer did not answer in time
  kPort,         // the port cannot be opened, or the line failed
  kProtocol,     // a damaged or unexpected answer
  kInterrupted,  // stopped by the caller before the job's end was sent
  kBusy,         // another call on the handle is running
};

enum class Outcome { kNotPrinted, kPrinted, kUnknown };

const char* ErrorKindName(ErrorKind kind);
const char* OutcomeName(Outcome outcome);

// The printer's refusal: the command it refused, its error number and its Polish text (UTF-8).
struct PrinterRefusal {
  std::string command;
  int number = 0;
  std::string text;
};

class EngineError : public Error {
 public:
  EngineError(ErrorKind kind, std::string message, Outcome outcome = Outcome::kNotPrinted)
      : Error(message), kind(kind), outcome(outcome), message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }

  ErrorKind kind;
  Outcome outcome;
  std::string message;  // one line for a person
  std::string field;    // "lines[3].price", where one field is at fault
  ResultCode code = PARAGON_OK;
  std::optional<PrinterRefusal> refusal;
  std::optional<std::vector<std::string>> conditions;  // read after the failure
  bool receiptOpen = false;                            // a receipt may still be open at the printer
  bool settleLater = false;  // outcome unknown only because the printer could not be asked yet

  nlohmann::ordered_json ToJson() const;
};

// Input at fault: `where` is the field's path, `what` what is wrong with it.
[[noreturn]] void Invalid(const std::string& where, const std::string& what);

// The error for a driver's result other than PARAGON_OK, with GetDeviceError as it was right
// after the failure. `what` names the step ("line 2").
EngineError FromResult(ResultCode result, int32_t deviceError, const std::string& what,
                       Outcome outcome = Outcome::kNotPrinted);

// Throws FromResult when result is not PARAGON_OK (GetDeviceError read now).
void Require(ResultCode result, const std::string& what);

// The kind of failure a driver's result is.
ErrorKind KindOfResult(ResultCode result);

// "PORT: the printer does not answer a status query (why): is it switched on, on this port, at
// this speed?", for a status query that ended with `result`, a silence or the line failing
// under it: the command-line tool and the agent say the same. The library sets the line's
// time-outs before each byte it waits for, and a line whose other end has gone (a printer's
// adapter pulled or switched off, under Wine its terminal closed) refuses them: that -9 is told
// as the line gone, not as settings refused.
std::string NoAnswerText(const std::string& port, ResultCode result);

// Refused by the driver before anything was sent: the same arguments never pass.
bool ArgumentRefused(ResultCode result);
// The printer stayed silent or its answer broke off: it may have acted on the command.
bool AnswerLost(ResultCode result);

}  // namespace paragon::tools
