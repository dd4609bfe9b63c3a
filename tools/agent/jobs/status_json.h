// The worker's last status reading as the HTTP interface and the events show it: the printer
// model's `ready` and `conditions` first, then the reading itself.
#pragma once

#include <nlohmann/json.hpp>

#include "agent/jobs/status_reading.h"

namespace paragon::agent {

// GET /status: ready, conditions, ok, printing, age_ms, read_at, error, printer.
nlohmann::ordered_json StatusJson(const StatusReading& reading);
// An "event: status": ready, conditions, ok, printer, error, read_at.
nlohmann::ordered_json StatusEventJson(const StatusReading& reading);

}  // namespace paragon::agent
