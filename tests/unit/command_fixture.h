// Command functions against a scripted printer on the fake wire: each command gets its
// confirmation frame and, when it is confirmed by ENQ, the status byte 0x64.
#pragma once

#include <string>

#include "protocol_fixture.h"

namespace paragon::testing {

class CommandTest : public ProtocolTest {
 protected:
  // The printer accepts the next command (code `code`) and confirms it by ENQ.
  void AcceptNext(const char* code) {
    wire.AnswerNextWrite(Frame(std::string("0#Z") + code), 20);
    wire.AnswerNextWrite("\x64", 5);
  }
  // The frame the library sent first since the last ClearWritten.
  std::string FirstFrame() const { return wire.writes.empty() ? "" : wire.writes.front(); }
  // ESC P body [checksum] ESC \ as the library sends it.
  static std::string Request(const std::string& body, bool checksum = true) {
    return Frame(body, checksum);
  }
};

}  // namespace paragon::testing
