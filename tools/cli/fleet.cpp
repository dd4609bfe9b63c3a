// `fleet`: the printers whose agents publish to an MQTT broker, read from their retained
// `status` and `online` topics; and `fleet send`, one job to many of them, each under a client
// id of its own derived from the one given, so that the same command again is the same jobs.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "broker_session.h"
#include "commands.h"
#include "exit_status.h"

namespace paragon::cli {

namespace {

using Json = nlohmann::ordered_json;
using Clock = BrokerSession::Clock;

struct FleetOptions {
  mqtt::BrokerOptions broker;
  std::string site;  // empty: every site
  double listenSeconds = 3;
  bool json = false;
};

struct SendOptions {
  std::string kind, clientId, file;
  std::vector<std::string> printers;  // empty: every printer seen
  double timeoutSeconds = 300;
};

struct Printer {
  std::optional<bool> online;
  nlohmann::json status;  // the last one published; null before any
};

// By site, then printer name.
using Printers = std::map<std::pair<std::string, std::string>, Printer>;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

// paragon/SITE/PRINTER/LEAF: the site, the printer and the leaf, or nothing for another topic.
std::optional<std::array<std::string, 3>> PrinterTopic(const std::string& topic) {
  std::array<std::string, 4> levels;
  size_t start = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    const size_t end = i + 1 < levels.size() ? topic.find('/', start) : topic.size();
    if (end == std::string::npos) return std::nullopt;
    levels[i] = topic.substr(start, end - start);
    start = end + 1;
  }
  if (levels[0] != "paragon" || levels[3].find('/') != std::string::npos) return std::nullopt;
  return std::array{levels[1], levels[2], levels[3]};
}

// Reads the retained `status` and `online` of every printer (of the site, when given) until the
// broker has sent them all, or the listening time is over.
Printers ReadFleet(BrokerSession& session, const FleetOptions& o, Printers& printers) {
  const std::string site = o.site.empty() ? "+" : o.site;
  const auto deadline = After(o.listenSeconds);
  session.Subscribe(
      {"paragon/" + site + "/+/status", "paragon/" + site + "/+/online", session.EchoTopic()},
      deadline);
  session.Publish(session.EchoTopic(), "", deadline);
  // A broker that refuses the echo to this user (its ACL) leaves the listening time to end it.
  session.RunUntil([&] { return printers.count({"", ""}) > 0; }, deadline);
  printers.erase({"", ""});
  return printers;
}

void Take(Printers& printers, const std::string& echoTopic, const std::string& topic,
          const std::string& payload) {
  if (topic == echoTopic) {
    printers[{"", ""}];  // the mark that every retained message has come
    return;
  }
  const auto levels = PrinterTopic(topic);
  if (!levels) return;
  const auto& [site, name, leaf] = *levels;
  if (leaf == "online") {
    printers[{site, name}].online = payload == "true";
  } else if (leaf == "status") {
    auto status = nlohmann::json::parse(payload, nullptr, false);
    if (status.is_object()) printers[{site, name}].status = std::move(status);
  }
}

// Seconds since the reading's "read_at" (UTC, 2024-05-23T18:04:05Z); nothing without one.
std::optional<int64_t> AgeSeconds(const nlohmann::json& status) {
  if (!status.is_object() || !status.contains("read_at") || !status["read_at"].is_string()) {
    return std::nullopt;
  }
  std::tm tm{};
  const std::string text = status["read_at"].get<std::string>();
  if (!strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return std::nullopt;
  return std::max<int64_t>(0, int64_t(std::time(nullptr) - timegm(&tm)));
}

std::string AgeText(std::optional<int64_t> seconds) {
  if (!seconds) return "-";
  const int64_t s = *seconds;
  if (s < 120) return std::to_string(s) + "s";
  if (s < 7200) return std::to_string(s / 60) + "m";
  if (s < 172800) return std::to_string(s / 3600) + "h";
  return std::to_string(s / 86400) + "d";
}

Json PrinterJson(const std::pair<std::string, std::string>& key, const Printer& p) {
  const nlohmann::json& s = p.status;
  const auto field = [&](const char* name) {
    return s.is_object() && s.contains(name) ? Json(s[name]) : Json();
  };
  Json lastReceipt;
  if (s.is_object() && s.contains("printer") && s["printer"].is_object() &&
      s["printer"].contains("fiscal") && s["printer"]["fiscal"].is_object()) {
    lastReceipt = s["printer"]["fiscal"].value("last_receipt", Json());
  }
  const auto age = AgeSeconds(s);
  return {{"site", key.first},
          {"printer", key.second},
          {"online", p.online ? Json(*p.online) : Json()},
          {"ready", field("ready")},
          {"conditions", field("conditions")},
          {"last_receipt", lastReceipt},
          {"read_at", field("read_at")},
          {"age_s", age ? Json(*age) : Json()}};
}

std::string Cell(const Json& value) {
  if (value.is_null()) return "-";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    for (const auto& item : value) text += (text.empty() ? "" : ",") + Cell(item);
    return text.empty() ? "-" : text;
  }
  return value.dump();
}

void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
  }
}

void ShowFleet(const Printers& printers, bool json) {
  Json all = Json::array();
  for (const auto& [key, printer] : printers) all.push_back(PrinterJson(key, printer));
  if (json) {
    std::printf("%s\n", all.dump(2).c_str());
    return;
  }
  std::vector<std::vector<std::string>> rows = {
      {"site", "printer", "online", "ready", "conditions", "last receipt", "age"}};
  for (const Json& p : all) {
    rows.push_back(
        {Cell(p["site"]), Cell(p["printer"]), Cell(p["online"]), Cell(p["ready"]),
         Cell(p["conditions"]), Cell(p["last_receipt"]),
         AgeText(p["age_s"].is_null() ? std::nullopt : std::optional(p["age_s"].get<int64_t>()))});
  }
  PrintTable(rows);
}

// --- fleet send ---

// What became of the job at one printer. Final: printed, held, discarded, refused, not sent.
struct Outcome {
  std::string clientId;
  std::string resultTopic;  // empty: not to be sent
  bool sent = false;
  std::string state = "not sent";  // or the job's state, or "refused"
  std::string message;             // why it is held, refused or not sent
  Json job;                        // the last the agent told of the job
};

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
  Json body = Json::parse(ReadRequest(o.file), nullptr, false);
  if (!body.is_object()) throw ToolError(Exit::kOther, o.file + ": not a JSON object");
  if (body.contains("kind") || body.contains("client_id")) {
    throw ToolError(Exit::kUsage, o.file +
                                      ": \"kind\" and \"client_id\" are given by --kind and "
                                      "--client-id, not in the file");
  }
  body["kind"] = o.kind;
  return body;
}

std::string JobsPrefix(const std::pair<std::string, std::string>& key) {
  return "paragon/" + key.first + "/" + key.second + "/";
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
  outcome.job = result;
  outcome.state = Cell(result.value("state", Json()));
  outcome.message = result.contains("message") ? Cell(result["message"]) : "";
}

// The exit status for the outcomes: an unknown one first (it must be looked at), then any
// job not printed.
Exit SendStatus(const std::map<std::pair<std::string, std::string>, Outcome>& outcomes) {
  Exit status = Exit::kDone;
  for (const auto& [key, o] : outcomes) {
    if (!Final(o)) return Exit::kUnknown;
    if (o.state != "printed") status = Exit::kRefused;
  }
  return status;
}

void ShowOutcomes(const std::map<std::pair<std::string, std::string>, Outcome>& outcomes,
                  bool json) {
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

void Send(const FleetOptions& fleet, const SendOptions& o) {
  const Json request = Request(o);
  Printers printers;
  std::map<std::string, std::pair<std::string, std::string>> byResultTopic;
  std::map<std::pair<std::string, std::string>, Outcome> outcomes;
  std::string echoTopic;
  BrokerSession session(
      fleet.broker,
      [&](const std::string& topic, const std::string& payload) {
        if (auto it = byResultTopic.find(topic); it != byResultTopic.end()) {
          TakeResult(outcomes[it->second], payload);
        } else {
          Take(printers, echoTopic, topic, payload);
        }
      },
      After(fleet.listenSeconds));
  echoTopic = session.EchoTopic();
  ReadFleet(session, fleet, printers);

  // The printers asked for: those named (each must have been seen), or every one seen.
  for (const auto& [key, printer] : printers) {
    if (o.printers.empty() || std::count(o.printers.begin(), o.printers.end(), key.second)) {
      outcomes[key].clientId = PrinterClientId(o.clientId, key.first, key.second);
    }
  }
  for (const std::string& name : o.printers) {
    const bool seen = std::any_of(printers.begin(), printers.end(),
                                  [&](const auto& p) { return p.first.second == name; });
    if (!seen) outcomes[{fleet.site, name}].message = "not seen on the broker";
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
    outcome.resultTopic = mqtt::ResultTopic(JobsPrefix(key), outcome.clientId);
    byResultTopic[outcome.resultTopic] = key;
    topics.push_back(outcome.resultTopic);
  }
  const auto deadline = After(o.timeoutSeconds);
  // Results are not retained: subscribed to before the jobs go.
  if (!topics.empty()) session.Subscribe(topics, deadline);
  for (auto& [key, outcome] : outcomes) {
    if (outcome.resultTopic.empty()) continue;
    Json body = request;
    body["client_id"] = outcome.clientId;
    session.Publish(JobsPrefix(key) + "jobs", body.dump(), deadline);
    outcome.sent = true;
    outcome.state = "sent";
  }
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

void List(const FleetOptions& o) {
  Printers printers;
  std::string echoTopic;
  BrokerSession session(
      o.broker,
      [&](const std::string& topic, const std::string& payload) {
        Take(printers, echoTopic, topic, payload);
      },
      After(o.listenSeconds));
  echoTopic = session.EchoTopic();
  ShowFleet(ReadFleet(session, o, printers), o.json);
}

void AddBrokerOptions(CLI::App& command, FleetOptions& o) {
  command.add_option("--mqtt-host", o.broker.host, "the broker")->required();
  command.add_option("--mqtt-port", o.broker.port, "the broker's port")
      ->capture_default_str()
      ->check(CLI::Range(1, 65535));
  command.add_option("--mqtt-user", o.broker.user, "the user name at the broker");
  command.add_option("--mqtt-password-file", o.broker.passwordFile,
                     "a file whose first line is the password at the broker");
  command.add_flag("--mqtt-tls", o.broker.tls,
                   "TLS to the broker, its certificate checked against the system's CAs");
  command.add_option("--mqtt-cafile", o.broker.caFile,
                     "TLS to the broker, its certificate checked against this CA file");
  command.add_option("--mqtt-certfile", o.broker.certFile,
                     "TLS with this client certificate (needs --mqtt-keyfile)");
  command.add_option("--mqtt-keyfile", o.broker.keyFile, "the client certificate's key");
  command.add_option("--site", o.site, "only this site's printers");
  command
      .add_option("--listen", o.listenSeconds,
                  "seconds at most to wait for the printers' states (it ends as soon as the "
                  "broker has sent them)")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 3600.0));
  command.add_flag("--json", o.json, "as JSON");
}

}  // namespace

void AddFleet(CLI::App& app) {
  auto fleet = std::make_shared<FleetOptions>();
  auto send = std::make_shared<SendOptions>();
  auto* command = app.add_subcommand(
      "fleet",
      "the printers on an MQTT broker: site, printer, online, ready, conditions, last "
      "receipt, age of the reading");
  AddBrokerOptions(*command, *fleet);
  command->require_subcommand(0, 1);
  auto* sendCommand = command->add_subcommand(
      "send", "one job to every printer seen (or those named), each one's outcome");
  sendCommand->fallthrough();
  sendCommand->add_option("--kind", send->kind, "receipt, daily_report, cash_in or cash_out")
      ->required()
      ->check(CLI::IsMember({"receipt", "daily_report", "cash_in", "cash_out"}));
  sendCommand
      ->add_option("--client-id", send->clientId,
                   "the job's id; each printer's is ID/SITE/PRINTER, so that the same "
                   "command again is the same jobs")
      ->required();
  sendCommand->add_option("--file", send->file,
                          "the request's JSON, as the agent takes it (- for standard input)");
  sendCommand->add_option("--printer", send->printers, "only this printer (repeatable)");
  sendCommand
      ->add_option("--timeout", send->timeoutSeconds, "seconds at most to wait for the outcomes")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 86400.0));
  auto checked = [fleet] {
    if (std::string why = mqtt::CheckBrokerOptions(fleet->broker); !why.empty()) {
      throw ToolError(Exit::kUsage, why);
    }
  };
  command->callback([sendCommand, fleet, checked] {
    if (sendCommand->parsed()) return;
    checked();
    List(*fleet);
  });
  sendCommand->callback([fleet, send, checked] {
    checked();
    Send(*fleet, *send);
  });
}

}  // namespace paragon::cli
