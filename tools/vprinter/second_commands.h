// The second family's command set on the device side: what a handler sees and answers, and
// which handler serves a code.
#pragma once

#include <string>
#include <string_view>

#include "vprinter/alt_frame.h"
#include "vprinter/paper.h"
#include "vprinter/second_state.h"

namespace vprinter {

struct SecondContext {
  SecondState& s;
  PaperRoll& paper;
};

// Accepted (error 0) with or without a data reply, or refused with the device's number.
struct SecondOutcome {
  int error = 0;
  std::string reply;  // a data reply's whole body, code first; empty: the answer is "#Z"
};

using SecondHandler = SecondOutcome (*)(SecondContext&, const AltFrame&);

// nullptr for a code the device does not know.
SecondHandler FindSecondHandler(std::string_view code);

}  // namespace vprinter
