/*
 * Answers frames from the line by looking up a handler for the code, running it on the device's
 * state and paper, and sending back either its data reply or a "#Z" result. Messages the device
 * sends on its own are checked and queued first, then go out through the same SendFrame when
 * TakeUnsolicited is called. Whatever was sent last is remembered, so a NAK repeats it without
 * running the command again.
 */
#include "vprinter/second_device.h"

#include <sstream>

#include "vprinter/alt_frame.h"
#include "vprinter/second_commands.h"

namespace vprinter {
namespace {

struct MessageShape {
  std::string_view code;
  std::string_view shape;
};
// What each message carries: a state byte; a scanned code; a line entered on the device's own
// keys (line number, VAT letter, article, price, quantity with three decimals); cash in (0) or
// out (1) and its amount; a transaction ended on the device (total, change, option byte and the
// five payments); and a transaction cancelled there.
constexpr MessageShape kMessages[] = {
    {"*H", "b"}, {"*B", "t"}, {"*S", "bbiaa"}, {"*C", "ba"}, {"*E", "aabaaaaa"}, {"*X", ""},
};

bool IsNumber(std::string_view text, char shape) {
  if (shape == 'b') return ReadInteger(text, 0, 255).has_value();
  if (shape == 'i') return ReadInteger(text, INT32_MIN, INT32_MAX).has_value();
  return ReadAmount(text).has_value();
}

}  // namespace

void SecondDevice::OnControl(uint8_t byte, uint64_t nowMs, std::vector<Emission>* out) {
  if (byte == kNak) Resend(nowMs, out);
}

void SecondDevice::OnFrame(const std::string& inner, uint64_t nowMs, std::vector<Emission>* out) {
  counters_.frames++;
  // A silenced frame is dropped before it is parsed, so it changes neither the state nor what a
  // NAK would repeat.
  if (faults_.silentFrames > 0) {
    faults_.silentFrames--;
    counters_.unheard++;
    return;
  }
  const std::optional<AltFrame> frame = ReadAltFrame(inner);
  if (!frame) {
    SendNak(nowMs, out);
    return;
  }
  const SecondHandler handler = FindSecondHandler(frame->code);
  const auto forced = faults_.forcedErrors.find(frame->code);
  SecondOutcome outcome;
  if (!handler) {
    outcome.error = second_err::kUnknownCommand;
  } else if (forced != faults_.forcedErrors.end()) {
    // A forced error replaces the handler's run, so the command has no effect; an unknown code is
    // refused before this is looked at.
    outcome.error = forced->second;
  } else {
    SecondContext ctx{state_, paper_};
    outcome = handler(ctx, *frame);
  }
  state_.lastAccepted = outcome.error == 0;
  // Set only after the handler has run, so a status command reports the error of the command
  // before it.
  state_.lastError = outcome.error;
  if (outcome.error != 0) counters_.refused++;
  if (outcome.error == 0 && !outcome.reply.empty()) {
    SendFrame(std::move(outcome.reply), nowMs, out);
  } else {
    // The result names the command it answers: code "*l" refused with 3 gives "#Z*l3".
    SendFrame("#Z" + frame->code + std::to_string(outcome.error), nowMs, out);
  }
}

void SecondDevice::SendFrame(std::string body, uint64_t nowMs, std::vector<Emission>* out) {
  transmitter_.Answer(body, true, state_.DleByte(), faults_, nowMs, out);
  // The body is kept without framing, and moved only once the transmitter has used it; a repeat is
  // framed anew with the DLE byte and faults of that moment.
  last_ = std::move(body);
  sentAnything_ = true;
}

void SecondDevice::SendNak(uint64_t nowMs, std::vector<Emission>* out) {
  counters_.naksSent++;
  transmitter_.Schedule(std::string(1, char(kNak)), 0, 0, nowMs, out);
  // An empty last_ together with sentAnything_ means the last thing sent was a NAK, which Resend
  // tells apart from having sent nothing.
  last_.reset();
  sentAnything_ = true;
}

void SecondDevice::Resend(uint64_t nowMs, std::vector<Emission>* out) {
  if (!sentAnything_) return;
  counters_.resent++;
  if (last_) {
    SendFrame(*last_, nowMs, out);
  } else {
    SendNak(nowMs, out);
  }
}

std::string SecondDevice::QueueMessage(std::string_view code,
                                       const std::vector<std::string>& fields) {
  for (const MessageShape& m : kMessages) {
    if (m.code != code) continue;
    // The shape has one letter per field, so its length is the field count: "*C" takes two, "*X"
    // none.
    if (fields.size() != m.shape.size()) {
      return "message " + std::string(code) + " takes " + std::to_string(m.shape.size()) +
             " fields";
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (m.shape[i] != 't' && !IsNumber(fields[i], m.shape[i])) {
        return "message " + std::string(code) + ": field " + std::to_string(i) + " is no number";
      }
    }
    outbox_.push_back(WriteAltBody(code, fields, m.shape));
    return {};
  }
  return "no message " + std::string(code) + " (*H *B *S *C *E *X)";
}

std::vector<Emission> SecondDevice::TakeUnsolicited(uint64_t nowMs) {
  std::vector<Emission> out;
  for (; !outbox_.empty(); outbox_.pop_front()) {
    state_.messagesSent++;
    // Each message replaces last_, so after several in one call a NAK brings back the final one
    // only.
    SendFrame(outbox_.front(), nowMs, &out);
  }
  return out;
}

std::string SecondDevice::Console(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string word, code;
  in >> word;
  if (word != "message") return LineDevice::Console(line);
  in >> code;
  // Fields are split at white space, so a text with a space in it counts as two fields and "*B"
  // refuses it.
  std::vector<std::string> fields;
  while (in >> word) fields.push_back(word);
  return QueueMessage(code, fields);
}

const char* SecondDevice::ConsoleHelp() const {
  return "    message CODE F...  send a message of its own: *H byte | *B text |\n"
         "                       *S byte byte int amount quantity | *C byte amount |\n"
         "                       *E amount amount byte amount x5 | *X (amounts without point)\n";
}

}  // namespace vprinter
