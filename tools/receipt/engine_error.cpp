/*
 * Turns the library's result codes into EngineError values and writes those as JSON for the front
 * ends. Require passes a failed result to FromResult, which picks the kind with KindOfResult and
 * the wording with DescribeResult, and takes a printer's refusal apart into command, number and
 * text. Invalid is the separate path for faulty input, which carries no result code.
 */
#include "receipt/engine_error.h"

#include "receipt/outcome.h"
#include "receipt/text.h"

namespace paragon::tools {

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kInvalid:
      return "invalid";
    case ErrorKind::kNotReady:
      return "not_ready";
    case ErrorKind::kPaperOut:
      return "paper_out";
    case ErrorKind::kRefused:
      return "refused";
    case ErrorKind::kNoAnswer:
      return "no_answer";
    case ErrorKind::kPort:
      return "port";
    case ErrorKind::kProtocol:
      return "protocol";
    case ErrorKind::kInterrupted:
      return "interrupted";
    case ErrorKind::kBusy:
      return "busy";
  }
  // Reached when the value is none of the enumerators, for instance one made by a cast.
  return "protocol";
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kNotPrinted:
      return "not_printed";
    case Outcome::kPrinted:
      return "printed";
    case Outcome::kUnknown:
      return "unknown";
  }
  return "unknown";
}

nlohmann::ordered_json EngineError::ToJson() const {
  nlohmann::ordered_json out = {
      {"kind", ErrorKindName(kind)}, {"message", what()}, {"outcome", OutcomeName(outcome)}};
  if (!field.empty()) out["field"] = field;
  if (refusal) {
    out["printer_error"] = {
        {"command", refusal->command}, {"number", refusal->number}, {"text", refusal->text}};
  }
  // An empty list is still written, as []; the key is left out when the conditions hold no value.
  if (conditions) out["conditions"] = *conditions;
  if (receiptOpen) out["receipt_open"] = true;
  if (settleLater) out["settle_later"] = true;
  if (code != PARAGON_OK) out["code"] = code;
  return out;
}

void Invalid(const std::string& where, const std::string& what) {
  // With a path the message reads "amount: is missing"; an empty path, for a fault of the whole
  // input, drops the colon as well.
  EngineError e(ErrorKind::kInvalid, where.empty() ? what : where + ": " + what);
  e.field = where;
  throw e;
}

bool ArgumentRefused(ResultCode result) {
  // The serializer's families carry the refused argument's index in their low bits; the
  // library's own codes are small negative numbers that share the families' top bits.
  const uint32_t value = uint32_t(result);
  // For example -9 is 0xFFFFFFF7: its top bits pass the first test, but its low part, 0x0FFFFFF7,
  // is far above 0xFFFF, so it is no family code.
  const bool family =
      (value & 0xF0000000u) >= uint32_t(PARAM_ERR_ACCESS) && (value & 0x0FFFFFFFu) < 0x10000u;
  return family || result == PARAGON_ERR_ARGUMENT || result == PARAGON_ERR_PAIR ||
         result == PARAGON_ERR_FRAME_TOO_LONG;
}

// Wider than kNoAnswer in KindOfResult: a requested resend and an unconfirmed command count as
// lost here but get kProtocol there.
bool AnswerLost(ResultCode result) {
  return result == PARAGON_ERR_NO_ANSWER || result == PARAGON_ERR_INCOMPLETE ||
         result == PARAGON_ERR_ATTEMPTS || result == PARAGON_ERR_RESEND ||
         result == PARAGON_ERR_NOT_CONFIRMED;
}

std::string NoAnswerText(const std::string& port, ResultCode result) {
  const std::string why = result == PARAGON_ERR_PORT_SETTINGS
                              ? "the line went away under it (-9)"
                              : DescribeResult(result, 0);
  return port + ": the printer does not answer a status query (" + why +
         "): is it switched on, on this port, at this speed?";
}

ErrorKind KindOfResult(ResultCode result) {
  if (result == PARAGON_ERR_DEVICE) return ErrorKind::kRefused;
  if (ArgumentRefused(result)) return ErrorKind::kInvalid;
  if (result == PARAGON_ERR_NO_ANSWER || result == PARAGON_ERR_INCOMPLETE ||
      result == PARAGON_ERR_ATTEMPTS) {
    return ErrorKind::kNoAnswer;
  }
  switch (result) {
    case PARAGON_ERR_NO_MEMORY:
    case PARAGON_ERR_LOG_CREATE:
    case PARAGON_ERR_PORT_OPEN:
    case PARAGON_ERR_PORT_READ:
    case PARAGON_ERR_LOG_WRITE:
    case PARAGON_ERR_PORT_WRITE:
    case PARAGON_ERR_PORT_SETTINGS:
    case PARAGON_ERR_NOT_OPEN:
      return ErrorKind::kPort;
    default:
      // Takes each code not named above, so a code added to the library counts as kProtocol until
      // it gets a case.
      return ErrorKind::kProtocol;
  }
}

EngineError FromResult(ResultCode result, int32_t deviceError, const std::string& what,
                       Outcome outcome) {
  EngineError e(KindOfResult(result), what + ": " + DescribeResult(result, deviceError), outcome);
  e.code = result;
  if (result == PARAGON_ERR_DEVICE) {
    // The command's two characters fill the upper 16 bits and the error number the lower 16:
    // 0x24650004 is command "$e", error 4.
    const uint32_t error = uint32_t(deviceError);
    char text[160] = {};  // the table's longest text has 141 bytes
    char extra[8] = {};
    DfErrorDescription(int32_t(error & 0xFFFFu), text, extra);
    e.refusal = PrinterRefusal{std::string{char(error >> 24), char(error >> 16)},
                               int(error & 0xFFFFu), Cp1250ToUtf8(text)};
  }
  return e;
}

void Require(ResultCode result, const std::string& what) {
  // GetDeviceError is evaluated as an argument, so it is read before FromResult makes library
  // calls of its own.
  if (result != PARAGON_OK) throw FromResult(result, GetDeviceError(), what);
}

}  // namespace paragon::tools
