#include "vprinter/device.h"

#include "vprinter/command_set.h"
#include "vprinter/errors.h"
#include "vprinter/mazovia.h"

namespace vprinter {

Device::Device(const DeviceOptions& options, uint64_t nowMs)
    : state_(PowerOnState(options.generation, options.clock, nowMs)) {
  state_.errorMode = options.errorMode;
  SetPacing(options.pace, options.baud);
  SetThinkTime(options.thinkMs);
}

void Device::OnFrame(const std::string& inner, uint64_t nowMs, std::vector<Emission>* out) {
  counters_.frames++;
  if (faults_.silentFrames > 0) {
    faults_.silentFrames--;
    counters_.unheard++;
    return;
  }
  auto request = SplitRequest(inner);
  // Decided as the frame arrives, so that a command refused or not is carried as it would be.
  const bool answerLost = faults_.LoseAnswer(request ? request->code : std::string());
  std::vector<Emission> answer;
  if (answerLost) out = &answer;
  if (!request) {
    // No command code to name; the answer names none either.
    state_.lastAccepted = false;
    state_.lastError = err::kParamCount;
    counters_.refused++;
    SendAnswer(std::to_string(state_.errorMode >= 2 ? err::kParamCount : 0) + "#Z??", false, nowMs,
               out);
    return;
  }
  const long first = request->params.empty() ? -1 : request->params[0];
  const uint8_t flags = CommandFlags(request->code, first);
  const Handler handler = FindHandler(request->code, first, state_.generation);
  auto forced = faults_.forcedErrors.find(request->code);
  Outcome outcome;
  if (!handler) {
    outcome = Refuse(err::kUnknownCommand);
  } else if ((flags & 0x01) && !StripChecksum(&*request)) {
    outcome = Refuse(err::kChecksum);
  } else if (forced != faults_.forcedErrors.end()) {
    outcome = Refuse(forced->second);
  } else {
    outcome = Carry(handler, *request, nowMs);
    if (!outcome.refused && faults_.paperOutAfter > 0 && request->code == faults_.paperOutCode &&
        --faults_.paperOutAfter == 0) {
      faults_.paperLines = 0;
    }
  }

  state_.lastAccepted = !outcome.refused;
  if (request->code != "#n") state_.lastError = outcome.refused ? outcome.error : 0;
  std::string body;
  if (outcome.hasReply) {
    body = std::to_string(outcome.lead) + request->code + outcome.data;
  } else {
    // Error modes 0 and 1 keep the number out of the answer (ENQ and "#n" still tell);
    // modes 1 and 2 show it on the display.
    int number = 0;
    if (outcome.refused) {
      counters_.refused++;
      if (state_.errorMode >= 2) number = outcome.error;
      if (state_.errorMode == 1 || state_.errorMode == 2) {
        state_.display = Utf8ToMazovia("BŁĄD ") + std::to_string(outcome.error);
        paper_.Note("wyświetlacz: " + MazoviaToUtf8(state_.display));
      }
    }
    body = std::to_string(number) + "#Z" + request->code;
  }
  SendAnswer(std::move(body), flags & 0x02, nowMs, out);
}

Outcome Device::Carry(Handler handler, const Request& request, uint64_t nowMs) {
  if (!faults_.PaperOut()) {
    const size_t before = paper_.linesPrinted();
    Context ctx{state_, paper_, nowMs};
    Outcome outcome = handler(ctx, request);
    if (faults_.paperLines > 0) {
      const size_t used = paper_.linesPrinted() - before;
      faults_.paperLines = used >= size_t(faults_.paperLines) ? 0 : faults_.paperLines - int(used);
    }
    return outcome;
  }
  // Whether the command prints shows only by running it: tried first on a blank roll, then
  // either refused or run again on the real one, so its notes (display, drawer) are kept.
  const PrinterState before = state_;
  PaperRoll blank;
  Context trial{state_, blank, nowMs};
  (void)handler(trial, request);
  const bool prints = blank.linesPrinted() > 0;
  state_ = before;
  if (prints) return Refuse(err::kInputOutput);
  Context ctx{state_, paper_, nowMs};
  return handler(ctx, request);
}

void Device::SendAnswer(std::string body, bool checksummed, uint64_t nowMs,
                        std::vector<Emission>* out) {
  transmitter_.Answer(body, checksummed, DleByte(), faults_, nowMs, out);
}

}  // namespace vprinter
