/*
 * Puts a library result into words and, through Check, into an exception. DescribeResult tries
 * three sources in turn: the printer's refusal, the table of the library's own codes, and the
 * families of refused arguments; a code found in none is given as its bare number. Check adds the
 * name of the failed step and throws a Failure that keeps the code.
 */
#include "receipt/outcome.h"

#include <cstdio>

#include "receipt/text.h"

namespace paragon::tools {

namespace {

// A row of the table that DescribeResult searches; the first row with the code wins.
struct Meaning {
  ResultCode code;
  const char* text;
};

// The header's descriptions of the library's own codes.
constexpr Meaning kMeanings[] = {
    {PARAGON_ERR_ARGUMENT, "bad argument or wrong state"},
    {PARAGON_ERR_NO_MEMORY, "no memory for the port's buffers"},
    {PARAGON_ERR_LOG_CREATE, "the traffic log file cannot be created"},
    {PARAGON_ERR_PORT_OPEN, "the serial port cannot be opened"},
    {PARAGON_ERR_PORT_READ, "reading from the port failed"},
    {PARAGON_ERR_LOG_WRITE, "writing the traffic log failed"},
    {PARAGON_ERR_PORT_WRITE, "writing to the port failed"},
    {PARAGON_ERR_PORT_SETTINGS, "the port's settings were refused"},
    {PARAGON_ERR_NOT_OPEN, "the port is not open"},
    {PARAGON_ERR_NO_ANSWER, "no answer from the printer"},
    {PARAGON_ERR_INCOMPLETE, "the printer's answer stopped half-way"},
    {PARAGON_ERR_RESEND, "the frame is to be sent again"},
    {PARAGON_ERR_ATTEMPTS, "ten attempts failed"},
    {PARAGON_ERR_CHECKSUM, "the answer's checksum is wrong"},
    {PARAGON_ERR_UNEXPECTED_DATA, "the printer sent data where none was expected"},
    {PARAGON_ERR_NOT_CONFIRMED, "the printer did not confirm the command"},
    {PARAGON_ERR_OVERFLOW, "1024 bytes arrived without the end of a frame"},
    {PARAGON_ERR_FRAME_TOO_LONG, "the command is too long for one frame"},
    {PARAGON_ERR_REPLY_NUMBER, "a number in the answer is malformed"},
    {PARAGON_ERR_REPLY_FIELDS, "the answer has another number of fields"},
    {PARAGON_ERR_BAD_START, "the answer does not begin as a frame"},
    {PARAGON_ERR_NO_LEADING_NUMBER, "the answer lacks its leading number"},
    {PARAGON_ERR_CHECKSUM_DIGITS, "the answer's checksum is no hexadecimal number"},
    {PARAGON_ERR_ENQ_ANSWER, "the answer to ENQ is no cash-register status"},
    {PARAGON_ERR_DLE_ANSWER, "the answer to DLE is no printer status"},
    {PARAGON_ERR_PAIR, "one of two arguments that go together is missing"},
};

// The argument families carry the index of the refused argument in their low bits.
std::string ArgumentFault(ResultCode result) {
  const uint32_t value = uint32_t(result);
  const char* what = nullptr;
  // The top four bits name the family and the other 28 hold the argument's index, so a family code
  // with 3 in its low bits starts "argument 3".
  switch (value & 0xF0000000u) {
    case uint32_t(PARAM_ERR_ACCESS):
      what = "cannot be read";
      break;
    case uint32_t(PARAM_ERR_FORMAT):
      what = "is no decimal number";
      break;
    case uint32_t(PARAM_ERR_RANGE):
      what = "is out of range";
      break;
    case uint32_t(PARAM_ERR_LENGTH):
      what = "is too long";
      break;
    default:
      // Empty means no argument family, which sends DescribeResult on to its last resort.
      return "";
  }
  // The longest text fits: a nine-digit index with "is no decimal number" comes to 52 characters
  // and the closing zero.
  char text[80];
  std::snprintf(text, sizeof text, "argument %u %s (0x%08X)", value & 0x0FFFFFFFu, what, value);
  return text;
}

// deviceError packs the two command characters into its upper 16 bits and the error number into
// the lower 16: 0x24650004 gives "the printer refused $e with error 4: ", followed by the table's
// text.
std::string PrinterRefusal(int32_t deviceError) {
  const uint32_t error = uint32_t(deviceError);
  char number[64];
  std::snprintf(number, sizeof number,
                "the printer refused %c%c with error %u: ", char(error >> 24), char(error >> 16),
                error & 0xFFFFu);
  char text[160] = {};  // the table's longest text has 141 bytes
  char extra[8] = {};
  DfErrorDescription(int32_t(error & 0xFFFFu), text, extra);
  // The number's part is plain ASCII; the table's text is converted from CP1250 so that the whole
  // message is UTF-8.
  return number + Cp1250ToUtf8(text);
}

}  // namespace

std::string DescribeResult(ResultCode result, int32_t deviceError) {
  // The one result for which deviceError is used; for others a caller may pass 0, as NoAnswerText
  // does.
  if (result == PARAGON_ERR_DEVICE) return PrinterRefusal(deviceError);
  // The library's own codes first: as unsigned numbers they share the families' top bits.
  for (const Meaning& m : kMeanings) {
    // The code stays visible behind the words, as in "the port's settings were refused (-9)".
    if (m.code == result) return std::string(m.text) + " (" + std::to_string(result) + ")";
  }
  if (std::string fault = ArgumentFault(result); !fault.empty()) return fault;
  return "result " + std::to_string(result);
}

void Check(ResultCode result, const std::string& what) {
  if (result == PARAGON_OK) return;
  // Unlike Require, this gives no kind or outcome; a caller tells failures apart by the code in
  // result().
  throw Failure(what + ": " + DescribeResult(result, GetDeviceError()), result);
}

}  // namespace paragon::tools
