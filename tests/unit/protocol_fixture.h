// Helpers for tests of the protocol engine on the fake wire: frames as the printer sends them and
// a scripted timeout dialog.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include "port_fixture.h"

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

// The dialog answers from a queue (Cancel when it runs dry) and counts how often it was asked.
struct ScriptedDialog {
  static inline std::deque<int> answers;
  static inline int asked = 0;
  static int PARAGON_CDECL Answer() {
    ++asked;
    if (answers.empty()) return 2;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
};

class ProtocolTest : public OpenPortTest {
 protected:
  void SetUp() override {
    OpenPortTest::SetUp();
    ScriptedDialog::answers.clear();
    ScriptedDialog::asked = 0;
    ASSERT_EQ(SetTimeoutDialogFunc(&ScriptedDialog::Answer), 0);
  }
  ResponseFrame& response() { return Lib().response; }
};

}  // namespace paragon::testing
