// Runs a printer call that may take long (a report gets up to 100 s) and, on a terminal, shows
// that the printer is at work while the call waits for its answer.
#pragma once

#include <paragon/paragon.h>

#include <functional>
#include <string>

namespace paragon::cli {

void WithProgress(const std::string& what, int limitSeconds, const std::function<void()>& call);

}  // namespace paragon::cli
