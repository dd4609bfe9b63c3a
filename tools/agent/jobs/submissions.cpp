#include "agent/jobs/submissions.h"

#include <cstdint>

#include "agent/jobs/printer_text_to_utf8.h"
#include "agent/journal/job_json.h"
#include "receipt/check.h"
#include "receipt/decimal.h"
#include "receipt/engine_error.h"
#include "receipt/job.h"

namespace paragon::agent {

namespace {

using Json = nlohmann::ordered_json;

Answer Invalid(const std::string& message) {
  return {Verdict::kInvalid, Json{{"error", message}}};
}

}  // namespace

namespace {

// The same client id again is the same job only for the same request; compared as JSON values,
// so the order of the keys and the spelling of the JSON do not matter.
bool SameRequest(const Job& job, const std::string& kind, const Json& request) {
  return job.kind == kind &&
         nlohmann::json::parse(job.body) == nlohmann::json::parse(request.dump());
}

}  // namespace

Submissions::Submissions(Journal& journal, Worker& worker, Events& events)
    : journal_(journal), worker_(worker), events_(events) {}

bool Submissions::KnownKind(const std::string& kind) {
  const auto known = tools::KindNamed(kind);
  return known && tools::Info(*known).endpoint;
}

Json Submissions::Stored(const std::string& kind, const nlohmann::json& body) {
  const tools::Job parsed = tools::ParseJob(tools::AgentJob(kind, body));
  if (parsed.kind == tools::JobKind::kCashIn || parsed.kind == tools::JobKind::kCashOut) {
    return Json{{"amount", tools::FormatDecimal(parsed.amount, 2)}};
  }
  if (parsed.kind != tools::JobKind::kReceipt) return Json::object();
  // Refused here, before it is queued, as far as the last reading of the printer tells; the
  // engine checks the rates again before the receipt opens.
  const StatusReading status = worker_.Status();
  if (status.ok && status.printer.contains("fiscal")) {
    if (auto facts = tools::FactsFromStatus(status.printer["fiscal"])) {
      tools::CheckAgainstPrinter(parsed.receipt, *facts);
    }
  }
  return Json{{"receipt", Json::parse(body["receipt"].dump())}};
}

Answer Submissions::Submit(const std::string& kind, const std::string& text) {
  if (const size_t bad = tools::FirstInvalidUtf8(text); bad != std::string::npos) {
    return Invalid("the body is not UTF-8 (byte " + std::to_string(bad) + ")");
  }
  nlohmann::json body;
  try {
    body = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return Invalid(std::string("malformed JSON: ") + e.what());
  }
  if (!body.is_object()) return Invalid("the body must be a JSON object");
  if (std::string why = tools::ClientIdProblem(body); !why.empty()) return Invalid(why);
  if (!KnownKind(kind)) return Invalid("\"kind\": " + tools::AgentKindList());
  const std::string clientId = body["client_id"].get<std::string>();
  Json stored;
  try {
    stored = Stored(kind, body);
  } catch (const tools::EngineError& e) {
    // The engine's own description, with the field at fault for a program to point at.
    Json error = {{"error", e.message}};
    if (!e.field.empty()) error["field"] = e.field;
    return {Verdict::kInvalid, error};
  }
  bool created = false;
  const Job job = journal_.Add(clientId, kind, stored.dump(), &created);
  if (!created && !SameRequest(job, kind, stored)) {
    return {Verdict::kOtherRequest,
            Json{{"error", "this client_id names another request: job " + std::to_string(job.id)},
                 {"job", JobJson(job)}}};
  }
  if (created) {
    events_.Publish("job", JsonText(JobJson(job)));
    worker_.Wake();
  }
  return {created ? Verdict::kAdded : Verdict::kAlreadyAdded, JobJson(job)};
}

}  // namespace paragon::agent
