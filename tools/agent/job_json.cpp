#include "job_json.h"

namespace paragon::agent {

nlohmann::ordered_json JobJson(const Job& job) {
  nlohmann::ordered_json out = {{"id", job.id},           {"client_id", job.clientId},
                                {"kind", job.kind},       {"state", StateName(job.state)},
                                {"message", job.message}, {"attempts", job.attempts},
                                {"created", job.created}, {"updated", job.updated}};
  // Stored by the agent itself, so it parses; the client's own request, as it was queued.
  out["request"] = nlohmann::ordered_json::parse(job.body);
  return out;
}

std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace paragon::agent
