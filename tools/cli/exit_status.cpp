#include "cli/exit_status.h"

#include "receipt/engine_error.h"
#include "receipt/outcome.h"

namespace paragon::cli {

Exit KindOf(ResultCode result) {
  switch (result) {
    case PARAGON_ERR_PORT_OPEN:
      return Exit::kPortOpen;
    case PARAGON_ERR_NO_ANSWER:
    case PARAGON_ERR_INCOMPLETE:
    case PARAGON_ERR_RESEND:
    case PARAGON_ERR_PORT_READ:
      return Exit::kNoAnswer;
    case PARAGON_ERR_DEVICE:
    case PARAGON_ERR_NOT_CONFIRMED:
      return Exit::kRefused;
    default:
      return Exit::kOther;
  }
}

namespace {

// What the engine judged from the printer's state is its own; a failure of the driver's takes
// the driver's result's status, as every other command's does.
Exit EngineExit(const tools::EngineError& e) {
  using tools::ErrorKind;
  if (e.outcome == tools::Outcome::kUnknown) return Exit::kUnknown;
  switch (e.kind) {
    case ErrorKind::kNoAnswer:
      return Exit::kNoAnswer;
    case ErrorKind::kNotReady:
    case ErrorKind::kPaperOut:
    case ErrorKind::kRefused:
      return Exit::kRefused;
    case ErrorKind::kInterrupted:
      return Exit::kInterrupted;
    default:
      return KindOf(e.code);
  }
}

}  // namespace

int ExitStatusOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const ToolError*>(&e)) return int(own->kind());
  if (const auto* engine = dynamic_cast<const tools::EngineError*>(&e)) {
    return int(EngineExit(*engine));
  }
  if (const auto* failure = dynamic_cast<const tools::Failure*>(&e)) {
    return int(KindOf(failure->result()));
  }
  return int(Exit::kOther);
}

}  // namespace paragon::cli
