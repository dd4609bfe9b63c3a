#include "protocol/execute.h"

#include "library.h"
#include "port/status.h"

namespace paragon {
namespace {

int RunCycle(RequestFrame& request, ResponseFrame& response, uint32_t limitMs) {
  if (int r = request.Send(); r != 0) return r;
  const ReplyDescription* description;
  uint8_t flags;
  for (;;) {
    description = response.GetReplyDescription();
    flags = request.Flags();
    const int r = response.Receive(flags, description != nullptr, limitMs);
    if (r == -22) {  // the user asked to send the same frame again
      if (int s = request.Send(); s != 0) return s;
      continue;
    }
    if (r != 0) return r;
    break;
  }
  if (description) return response.Decode(flags, description);
  if ((flags & (frame_flags::kWait | frame_flags::kAlternate)) == frame_flags::kWait) {
    CashRegisterStatus status;
    if (QueryCashRegisterStatus(&status) != 0 || status.Bit2 == 0) return -27;
  }
  return 0;
}

}  // namespace

int Cmd_Execute(RequestFrame& request, ResponseFrame& response, uint32_t limitMs) {
  const int result = RunCycle(request, response, limitMs);
  response.SetReplyDescription(nullptr);
  return result;
}

int Execute(uint32_t limitMs) {
  return Cmd_Execute(Lib().request, Lib().response, limitMs);
}

}  // namespace paragon
