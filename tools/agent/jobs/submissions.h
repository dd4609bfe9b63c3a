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

// What became of a request: the submission path's own result. HTTP tells it by a status code
// (http/server.h), the broker link by publishing what was not added; neither reads the other's.
enum class Verdict {
  kAdded,         // a new job
  kAlreadyAdded,  // the same request again under its client id: the job it added then
  kOtherRequest,  // the client id names another request
  kInvalid,       // not a request the agent takes
};

struct Answer {
  Verdict verdict = Verdict::kInvalid;
  nlohmann::ordered_json body;  // the job, or {"error": why} (with "field", and "job" where one)
};

class Submissions {
 public:
  Submissions(Journal& journal, Worker& worker, Events& events);

  // Whether `kind` names a job an agent takes (tools::JobKinds(), those with an endpoint).
  static bool KnownKind(const std::string& kind);
  Answer Submit(const std::string& kind, const std::string& body);

 private:
  // The JSON the journal keeps for the request (thrown: why it is not valid).
  nlohmann::ordered_json Stored(const std::string& kind, const nlohmann::json& body);

  Journal& journal_;
  Worker& worker_;
  Events& events_;
};

}  // namespace paragon::agent
