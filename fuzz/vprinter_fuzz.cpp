// Any bytes, in pieces of any size, into the virtual printer's device models: the printer of
// either generation, or the second family's device. Besides what the sanitizers catch, what the
// device sends must be what a device on the line may send: single bytes, or whole frames
// (ESC 'P' body ESC '\') whose checksum is right wherever the device carries one; the printer
// answers every request frame with exactly one frame. Broken promises trap, so that libFuzzer
// keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/command_set.h"
#include "vprinter/device.h"
#include "vprinter/frame.h"
#include "vprinter/second_device.h"

namespace {

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

// The body of a frame, or nullopt for a single byte; anything else breaks a promise.
std::optional<std::string_view> FrameBody(std::string_view bytes) {
  if (bytes.size() == 1 && bytes[0] != vprinter::kEsc) return std::nullopt;
  Require(bytes.size() >= 4 && bytes[0] == vprinter::kEsc && bytes[1] == 'P' &&
          bytes.substr(bytes.size() - 2) == "\x1b\\");
  const std::string_view body = bytes.substr(2, bytes.size() - 4);
  Require(body.find("\x1b\\") == std::string_view::npos);  // it ends only where it ends
  return body;
}

void RequireChecksum(std::string_view body) {
  Require(body.size() >= 2);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", vprinter::Checksum(body.substr(0, body.size() - 2)));
  Require(body.substr(body.size() - 2) == digits);
}

// Whether the printer's answer to `inner` carries a checksum, as the command's flags say.
bool AnswerCarriesChecksum(const std::string& inner) {
  const auto request = vprinter::SplitRequest(inner);
  if (!request) return false;
  const long first = request->params.empty() ? -1 : request->params[0];
  return vprinter::CommandFlags(request->code, first) & 0x02;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vprinter::DeviceOptions options;
  options.generation = data[0] & 1 ? vprinter::Generation::kOld : vprinter::Generation::kNew;
  const bool second = data[0] & 2;
  std::unique_ptr<vprinter::LineDevice> device;
  if (second) {
    device = std::make_unique<vprinter::SecondDevice>();
  } else {
    device = std::make_unique<vprinter::Device>(options);
  }
  // The same cut of the line into frames as the device's, to pair each request with its answer.
  vprinter::FrameAssembler requests;
  uint64_t now = 0;
  size_t i = 1;
  while (i < size) {
    const size_t piece = 1 + data[i] % 48;
    const size_t n = piece < size - i ? piece : size - i;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + i, n);
    std::vector<vprinter::LineEvent> events;
    requests.Feed(bytes, now, &events);
    const std::vector<vprinter::Emission> sent = device->Receive(bytes, now);

    size_t nextRequest = 0;
    auto nextFrameRequest = [&]() -> const vprinter::LineEvent* {
      while (nextRequest < events.size() && events[nextRequest].kind != vprinter::LineEvent::kFrame)
        ++nextRequest;
      return nextRequest < events.size() ? &events[nextRequest++] : nullptr;
    };
    for (const vprinter::Emission& e : sent) {
      if (e.bytes.empty()) continue;  // a pause, not bytes
      const auto body = FrameBody(e.bytes);
      if (!body) continue;
      if (second) {
        RequireChecksum(*body);  // the second family's device always carries one
        continue;
      }
      const vprinter::LineEvent* request = nextFrameRequest();
      Require(request != nullptr);  // no answer without a request
      if (AnswerCarriesChecksum(request->inner)) RequireChecksum(*body);
    }
    if (!second) Require(nextFrameRequest() == nullptr);  // and every request answered

    now += data[i] * 40u;  // up to about 10 s between pieces: frames may go stale
    i += n;
  }
  return 0;
}
