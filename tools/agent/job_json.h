// A job as the HTTP interface shows it.
#pragma once

#include <nlohmann/json.hpp>

#include "journal.h"

namespace paragon::agent {

nlohmann::ordered_json JobJson(const Job& job);

}  // namespace paragon::agent
