// `fleet send`: one job to many printers through the broker, each under a client id of its own
// derived from the one given, so that the same command again is the same jobs; each one's
// outcome as its agent tells it on the job's results topic.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cli/exit_status.h"
#include "cli/fleet.h"
#include "cli/table.h"
#include "receipt/engine_error.h"
#include "receipt/job.h"
#include "receipt/printer_text.h"

namespace paragon::cli::fleet {

namespace {

// What became of the job at one printer. Final: printed, held, discarded, refused, not sent.
struct Outcome {
  std::string clientId;
  std::string resultTopic;  // empty: not to be sent
  bool sent = false;
  std::string state = "not sent";  // or the job's state, or "refused"
  std::string message;             // why it is held, refused or not sent
  Json job;                        // the last the agent told of the job
};

using Outcomes = std::map<PrinterKey, Outcome>;

bool Final(const Outcome& o) {
  return !o.sent || o.state == "printed" || o.state == "held" || o.state == "discarded" ||
         o.state == "refused";
}

std::string ReadRequest(const std::string& file) {
  if (file.empty()) return "{}";
  if (file == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
  std::ifstream in(file);
  if (!in) throw ToolError(Exit::kOther, file + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), {}};
}

// The request each printer gets: the file's JSON with the kind and that printer's client id.
Json Request(const SendOptions& o) {
  const std::string text = ReadRequest(o.file);
  if (const size_t bad = tools::FirstInvalidUtf8(text); bad != std::string::npos) {
    throw ToolError(Exit::kUsage, o.file + ": not UTF-8 (byte " + std::to_string(bad) +
                                      "); an agent takes texts in UTF-8 only");
  }
  Json body = Json::parse(text, nullptr, false);
  if (!body.is_object()) throw ToolError(Exit::kOther, o.file + ": not a JSON object");
  if (body.contains("kind") || body.contains("client_id")) {
    throw ToolError(Exit::kUsage, o.file +
                                      ": \"kind\" and \"client_id\" are given by --kind and "
                                      "--client-id, not in the file");
  }
  body["kind"] = o.kind;
  // What every agent would refuse is refused here, before anything is published.
  try {
    tools::ParseJob(tools::AgentJob(o.kind, body));
  } catch (const tools::EngineError& e) {
    throw ToolError(Exit::kUsage, o.file + ": " + e.message);
  }
  return body;
}

// How one printer's job is named: the given id, then the site and the printer.
std::string PrinterClientId(const std::string& clientId, const std::string& site,
                            const std::string& printer) {
  return clientId + "/" + site + "/" + printer;
}

void TakeResult(Outcome& outcome, const std::string& payload) {
  const Json result = Json::parse(payload, nullptr, false);
  if (!result.is_object()) return;
  if (result.contains("error")) {
    outcome.state = "refused";
    outcome.message = Cell(result["error"]);
    if (result.contains("job")) outcome.job = result["job"];
    return;
  }
  // A broker may deliver a message again after newer ones: of a job's states the highest
  // revision is the truth.
  const auto revision = [](const Json& job) {
    return job.is_object() && job.contains("revision") && job["revision"].is_number_integer()
               ? job["revision"].get<int64_t>()
               : int64_t(0);
  };
  if (revision(result) < revision(outcome.job)) return;
  outcome.job = result;
  outcome.state = Cell(result.value("state", Json()));
  outcome.message = result.contains("message") ? Cell(result["message"]) : "";
}

// The exit status for the outcomes: an unknown one first (it must be looked at), then any
// job not printed.
Exit SendStatus(const Outcomes& outcomes) {
  Exit status = Exit::kDone;
  for (const auto& [key, o] : outcomes) {
    if (!Final(o)) return Exit::kUnknown;
    if (o.state != "printed") status = Exit::kRefused;
  }
  return status;
}

void ShowOutcomes(const Outcomes& outcomes, bool json) {
  Json all = Json::array();
  std::vector<std::vector<std::string>> rows = {{"site", "printer", "outcome", "job", "why"}};
  for (const auto& [key, o] : outcomes) {
    const std::string state = Final(o) ? o.state : "unknown (last: " + o.state + ")";
    const Json jobId = o.job.is_object() ? o.job.value("id", Json()) : Json();
    all.push_back({{"site", key.first},
                   {"printer", key.second},
                   {"client_id", o.clientId},
                   {"sent", o.sent},
                   {"outcome", Final(o) ? o.state : "unknown"},
                   {"message", o.message},
                   {"job", o.job}});
    rows.push_back({key.first.empty() ? "-" : key.first, key.second, state, Cell(jobId),
                    o.message.empty() ? "-" : o.message});
  }
  if (json) {
    std::printf("%s\n", all.dump(2).c_str());
  } else {
    PrintTable(rows);
  }
}

}  // namespace

void Send(const FleetOptions& fleet, const SendOptions& o) {
  const Json request = Request(o);
  Fleet seen;
  std::map<std::string, PrinterKey> byResultTopic;
  Outcomes outcomes;
  BrokerSession session(
      fleet.broker,
      [&](const std::string& topic, const std::string& payload) {
        if (auto it = byResultTopic.find(topic); it != byResultTopic.end()) {
          TakeResult(outcomes[it->second], payload);
        } else {
          seen.Take(topic, payload);
        }
      },
      After(fleet.listenSeconds));
  ReadFleet(session, fleet, seen);
  const Printers& printers = seen.printers;

  // The printers asked for: those named (each must have been seen), or every one seen.
  for (const auto& [key, printer] : printers) {
    if (o.printers.empty() || std::count(o.printers.begin(), o.printers.end(), key.second)) {
      outcomes[key].clientId = PrinterClientId(o.clientId, key.first, key.second);
    }
  }
  for (const std::string& name : o.printers) {
    const bool known = std::any_of(printers.begin(), printers.end(),
                                   [&](const auto& p) { return p.first.second == name; });
    if (!known) outcomes[{fleet.site, name}].message = "not seen on the broker";
  }
  if (outcomes.empty()) throw ToolError(Exit::kOther, "no printer seen on the broker");

  // Sent only to printers online: a job left for one that is away would print whenever it
  // returns, perhaps the next morning; the same command again sends it then.
  std::vector<std::string> topics;
  for (auto& [key, outcome] : outcomes) {
    const auto it = printers.find(key);
    if (it == printers.end()) continue;
    if (it->second.online != true) {
      outcome.message = "offline: not sent (the same command again sends it)";
      continue;
    }
    if (const std::string why = tools::ClientIdProblem(Json{{"client_id", outcome.clientId}});
        !why.empty()) {
      // Its agent would refuse it: not sent, and not waited for.
      outcome.state = "refused";
      outcome.message = why + ", and the id with the site and printer (" + o.clientId +
                        "/SITE/PRINTER) is " + std::to_string(outcome.clientId.size());
      continue;
    }
    outcome.resultTopic = mqtt::ResultTopic(PrinterPrefix(key), outcome.clientId);
    byResultTopic[outcome.resultTopic] = key;
    topics.push_back(outcome.resultTopic);
  }
  const auto deadline = After(o.timeoutSeconds);
  // Results are not retained: subscribed to before the jobs go.
  if (!topics.empty()) session.Subscribe(topics, 1, deadline);
  for (auto& [key, outcome] : outcomes) {
    if (outcome.resultTopic.empty()) continue;
    Json body = request;
    body["client_id"] = outcome.clientId;
    session.PublishWithoutWaiting(PrinterPrefix(key) + "jobs", body.dump(), deadline);
    outcome.sent = true;
    outcome.state = "sent";
  }
  session.WaitTaken(deadline);
  session.RunUntil(
      [&] {
        return std::all_of(outcomes.begin(), outcomes.end(),
                           [](const auto& o) { return Final(o.second); });
      },
      deadline);
  ShowOutcomes(outcomes, fleet.json);
  if (const Exit status = SendStatus(outcomes); status != Exit::kDone) {
    throw ToolError(status, status == Exit::kUnknown
                                ? "not every outcome is known: check those printers before "
                                  "anything else (the same command again is the same jobs)"
                                : "not every printer printed it");
  }
}

}  // namespace paragon::cli::fleet
