// The timeout dialog of the tests: answers from a queue, Cancel once it runs dry, and counts how
// often it was asked.
#pragma once

#include <deque>

#include "paragon/paragon.h"

namespace paragon::testing {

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
  // Empties the script and makes this the library's dialog; false if the library refused it.
  static bool Install() {
    answers.clear();
    asked = 0;
    return SetTimeoutDialogFunc(&Answer) == 0;
  }
};

}  // namespace paragon::testing
