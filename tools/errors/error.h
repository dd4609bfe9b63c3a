// The one base of what the tools throw, and the one way a program ends at once (README.md here
// has the convention: the kinds, who throws them, where they are caught).
#pragma once

#include <functional>
#include <stdexcept>

namespace paragon::tools {

// Every exception of the tools derives from Error. A caller that only reports a failure catches
// Error; one that acts on what went wrong catches the kind it can act on.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the program at once with `status`, without unwinding: for a thread that finds a promise
// can no longer be kept (the agent's journal lost, a job from the broker not kept), where an
// orderly stop could still send what must never leave. Only a program's top makes one, so that
// what ends the process is seen there.
using EndProgram = std::function<void(int status)>;

}  // namespace paragon::tools
