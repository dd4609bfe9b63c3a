/*
 * Flattens a status reading into one JSON object, for a request or for an event, starting from the
 * health fields because ordered_json keeps the order of insertion.
 */
#include "agent/jobs/status_json.h"

namespace paragon::agent {

nlohmann::ordered_json StatusJson(const StatusReading& s) {
  nlohmann::ordered_json out = tools::HealthObject(s.health);
  out["ok"] = s.ok;
  out["printing"] = s.printing;
  // An empty atUtc marks a reading not yet recorded, whose `at` is no real time to subtract from
  // now.
  if (s.atUtc.empty()) {
    out["age_ms"] = nullptr;
    out["read_at"] = nullptr;
  } else {
    out["age_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - s.at)
                        .count();
    out["read_at"] = s.atUtc;
  }
  out["error"] = s.error;
  out["printer"] = s.printer;
  return out;
}

nlohmann::ordered_json StatusEventJson(const StatusReading& s) {
  nlohmann::ordered_json out = tools::HealthObject(s.health);
  out["ok"] = s.ok;
  out["printer"] = s.printer;
  out["error"] = s.error;
  out["read_at"] = s.atUtc;
  return out;
}

}  // namespace paragon::agent
