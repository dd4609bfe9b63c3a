/*
 * Runs one prepared command: sends the request, waits for the answer, sends the same frame again
 * as often as the receiver asks for it, then either decodes a data reply or confirms by a status
 * query.
 */
#include "protocol/execute.h"

#include "port/status.h"

namespace paragon {
namespace {

int RunCycle(Link& link, uint32_t limitMs) {
  RequestFrame& request = link.request;
  ResponseFrame& response = link.response;
  if (int r = request.Send(); r != PARAGON_OK) return r;
  const ReplyDescription* description;
  uint8_t flags;
  for (;;) {
    description = response.GetReplyDescription();
    flags = request.Flags();
    const int r = response.Receive(flags, description != nullptr, limitMs);
    if (r == PARAGON_ERR_RESEND) {  // the user asked to send the same frame again
      if (int s = request.Send(); s != PARAGON_OK) return s;
      continue;
    }
    if (r != PARAGON_OK) return r;
    break;
  }
  if (description) return response.Decode(flags, description);
  // Only a waiting command in the standard framing is confirmed: flags 0x05 mask to 0x04 and pass,
  // 0x84 does not.
  if ((flags & (frame_flags::kWait | frame_flags::kAlternate)) == frame_flags::kWait) {
    CashRegisterStatus status;
    if (QueryCashRegisterStatus(link.port, &status) != PARAGON_OK || status.Bit2 == 0) {
      return PARAGON_ERR_NOT_CONFIRMED;
    }
  }
  return PARAGON_OK;
}

}  // namespace

int Cmd_Execute(Link& link, uint32_t limitMs) {
  const int result = RunCycle(link, limitMs);
  // Cleared on success and failure alike, so a description serves one command only.
  link.response.SetReplyDescription(nullptr);
  return result;
}

}  // namespace paragon
