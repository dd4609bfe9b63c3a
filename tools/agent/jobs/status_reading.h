// The last reading of the printer's state, as the worker takes it and everything else shows it
// (status_json.h). Apart from the worker, so that what shows a reading needs nothing of the
// thread that takes it.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "receipt/status.h"

namespace paragon::agent {

// The last reading of the printer's state.
struct StatusReading {
  bool ok = false;                           // false: none yet, or the last one failed (see error)
  tools::Health health = tools::Offline();   // of the last reading: offline when it failed
  nlohmann::ordered_json printer;            // the decoded state of the last good reading
  std::string error;                         // why the last reading failed
  std::chrono::steady_clock::time_point at;  // when it was taken
  std::string atUtc;
  bool printing = false;  // a job is at the printer
};

}  // namespace paragon::agent
