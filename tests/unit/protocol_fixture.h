// Helpers for tests of the protocol engine on the fake wire: frames as the printer sends them and
// a scripted timeout dialog.
#pragma once

#include <string>

#include "frame_bytes.h"
#include "port_fixture.h"
#include "scripted_dialog.h"

namespace paragon::testing {

// ESC 'P' body [checksum digits] ESC '\'.
inline std::string Frame(const std::string& body, bool checksum = false) {
  return FrameBytes(body, checksum);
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
