// Helpers for tests of the protocol engine on the fake wire: frames as the printer sends them and
// a scripted timeout dialog.
#pragma once

#include <cstdio>
#include <string>

#include "port_fixture.h"
#include "scripted_dialog.h"

namespace paragon::testing {

// ESC 'P' body [checksum digits] ESC '\'.
inline std::string Frame(const std::string& body, bool checksum = false) {
  std::string f = "\x1bP" + body;
  if (checksum) {
    unsigned sum = 0xFF;
    for (unsigned char c : body) sum ^= c;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
    f += digits;
  }
  return f + "\x1b\\";
}

class ProtocolTest : public OpenPortTest {
 protected:
  void SetUp() override {
    OpenPortTest::SetUp();
    ASSERT_TRUE(ScriptedDialog::Install());
  }
  ResponseFrame& response() { return Lib().link.response; }
};

}  // namespace paragon::testing
