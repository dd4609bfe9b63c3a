// A job asked for, over HTTP or through the broker: its JSON checked as its kind wants, then
// added to the journal under its client id. Both ways in go through here, so a request is
// trusted no further through one than through the other.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "agent/jobs/worker.h"
#include "agent/journal/events.h"
#include "agent/journal/journal.h"

namespace paragon::agent {

struct Answer {
  int status = 0;  // as HTTP would say it
  nlohmann::ordered_json body;
};

// Empty, or why the request carries no usable client id.
std::string CheckClientId(const nlohmann::json& body);

class Submissions {
 public:
  Submissions(Journal& journal, Worker& worker, Events& events);

  // Whether `kind` names a job: receipt, daily_report, cash_in or cash_out.
  static bool KnownKind(const std::string& kind);
  // 201 and the new job; 200 and the job already added under the client id for the same
  // request; 409 when the client id names another request; 400 a request that is not valid.
  Answer Submit(const std::string& kind, const std::string& body);

 private:
  // The JSON the journal keeps for the request (thrown: why it is not valid).
  nlohmann::ordered_json Stored(const std::string& kind, const nlohmann::json& body);

  Journal& journal_;
  Worker& worker_;
  Events& events_;
};

}  // namespace paragon::agent
