// A job as the HTTP interface shows it.
#pragma once

#include <nlohmann/json.hpp>

#include "agent/journal/journal.h"

namespace paragon::agent {

nlohmann::ordered_json JobJson(const Job& job);

// The JSON text of `value`; a string that is not valid UTF-8 (which the JSON library refuses
// with an exception) has its bad bytes replaced rather than failing the answer.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace paragon::agent
