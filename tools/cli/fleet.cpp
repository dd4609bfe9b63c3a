// `fleet`: the printers whose agents publish to an MQTT broker, read from their retained
// `status` and `online` topics, as a table or JSON; `fleet send` is in fleet_send.cpp.
#include "cli/fleet.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/table.h"
#include "mqtt/broker_command_line.h"
#include "receipt/job.h"

namespace paragon::cli::fleet {

namespace {

// paragon/SITE/PRINTER/LEAF: the site, the printer and the leaf, or nothing for another topic.
std::optional<std::array<std::string, 3>> PrinterTopic(const std::string& topic) {
  std::array<std::string, 4> levels;
  size_t start = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    // The first three levels end at the next slash, and a missing one means too few levels. The
    // fourth takes all that remains, so "paragon/a/b/jobs/x" leaves "jobs/x" in it, which the
    // check after the loop refuses.
    const size_t end = i + 1 < levels.size() ? topic.find('/', start) : topic.size();
    if (end == std::string::npos) return std::nullopt;
    levels[i] = topic.substr(start, end - start);
    start = end + 1;
  }
  if (levels[0] != "paragon" || levels[3].find('/') != std::string::npos) return std::nullopt;
  return std::array{levels[1], levels[2], levels[3]};
}

// Seconds since the reading's "read_at" (UTC, 2024-05-23T18:04:05Z); nothing without one.
std::optional<int64_t> AgeSeconds(const nlohmann::json& status) {
  if (!status.is_object() || !status.contains("read_at") || !status["read_at"].is_string()) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const std::string text = status["read_at"].get<std::string>();
  int y, mo, d, h, mi, s;
  char zone;
  // All seven fields must be read and the seventh be Z: a time with an offset, or with a fraction
  // such as 18:04:05.5Z, puts another character there and counts as having no age.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &zone) !=
          7 || zone != 'Z') {
    return std::nullopt;
  }
  const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
  // Refuses days the calendar lacks, such as 2024-02-30, which sscanf reads without complaint.
  if (!date.ok()) return std::nullopt;
  const auto at = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
  // A printer's computer whose clock runs ahead of this one would give a negative age; it is shown
  // as 0.
  return std::max<int64_t>(0, duration_cast<seconds>(system_clock::now() - at).count());
}

// Each unit is kept until two of the next are full, and the rest is cut off: 119 gives "119s", 120
// gives "2m", 7199 gives "119m", 7200 gives "2h" and 172800 gives "2d".
std::string AgeText(std::optional<int64_t> seconds) {
  if (!seconds) return "-";
  const int64_t s = *seconds;
  if (s < 120) return std::to_string(s) + "s";
  if (s < 7200) return std::to_string(s / 60) + "m";
  if (s < 172800) return std::to_string(s / 3600) + "h";
  return std::to_string(s / 86400) + "d";
}

// What the table shows of a status as the agent publishes it.
nlohmann::json Shown(const nlohmann::json& status) {
  nlohmann::json shown = nlohmann::json::object();
  for (const char* name : {"ready", "conditions", "read_at", "metrics"}) {
    if (status.contains(name)) shown[name] = status[name];
  }
  // value() needs an object, which Take has checked before calling. It returns a copy, kept alive
  // here by the const reference; without a "printer" it is null and no last receipt is shown.
  const nlohmann::json& printer = status.value("printer", nlohmann::json());
  if (printer.is_object() && printer.contains("fiscal") && printer["fiscal"].is_object() &&
      printer["fiscal"].contains("last_receipt")) {
    shown["last_receipt"] = printer["fiscal"]["last_receipt"];
  }
  return shown;
}

Json PrinterJson(const PrinterKey& key, const Printer& p) {
  const nlohmann::json& s = p.status;
  // A const JSON object may be indexed only by a key it has, hence the check. What is missing
  // becomes null, so each printer has the same keys, even one of which only `online` has come.
  const auto field = [&](const char* name) {
    return s.is_object() && s.contains(name) ? Json(s[name]) : Json();
  };
  const auto age = AgeSeconds(s);
  return {{"site", key.first},
          {"printer", key.second},
          {"online", p.online ? Json(*p.online) : Json()},
          {"ready", field("ready")},
          {"conditions", field("conditions")},
          {"last_receipt", field("last_receipt")},
          {"read_at", field("read_at")},
          {"age_s", age ? Json(*age) : Json()},
          {"metrics", field("metrics")}};
}

// The jobs in a state, as the agent's figures give them; null where none were published.
Json JobsIn(const Json& printer, const char* state) {
  // PrinterJson writes "metrics" for every printer, null when there are none, so the key can be
  // indexed directly.
  const Json& m = printer["metrics"];
  if (!m.is_object() || !m.contains("jobs") || !m["jobs"].is_object()) return nullptr;
  return m["jobs"].value(state, Json());
}

void ShowFleet(const Printers& printers, bool json) {
  // The table is built from the same JSON that --json prints, so the two cannot disagree. Printers
  // come in the map's order, by site and then name. With none seen, --json prints an empty array
  // and the table has its heading row alone.
  Json all = Json::array();
  for (const auto& [key, printer] : printers) all.push_back(PrinterJson(key, printer));
  if (json) {
    std::printf("%s\n", all.dump(2).c_str());
    return;
  }
  std::vector<std::vector<std::string>> rows = {
      {"site", "printer", "online", "ready", "conditions", "last receipt", "age", "queued",
       "held"}};
  for (const Json& p : all) {
    rows.push_back(
        {Cell(p["site"]), Cell(p["printer"]), Cell(p["online"]), Cell(p["ready"]),
         Cell(p["conditions"]), Cell(p["last_receipt"]),
         AgeText(p["age_s"].is_null() ? std::nullopt : std::optional(p["age_s"].get<int64_t>())),
         Cell(JobsIn(p, "queued")), Cell(JobsIn(p, "held"))});
  }
  PrintTable(rows);
}

void List(const FleetOptions& o) {
  // Declared before the session, whose callback refers to it, so that it is destroyed after the
  // session. The connection and the reading each get the listening time: with the default 3
  // seconds the two together may take up to about 6.
  Fleet fleet;
  BrokerSession session(
      o.broker,
      [&](const std::string& topic, const std::string& payload) { fleet.Take(topic, payload); },
      After(o.listenSeconds));
  ReadFleet(session, o, fleet);
  ShowFleet(fleet.printers, o.json);
}

void AddBrokerOptions(CLI::App& command, FleetOptions& o) {
  // These options belong to `fleet` itself and are shared with `fleet send`, which reads the same
  // FleetOptions.
  command.add_option("--mqtt-host", o.broker.host, "the broker")->required();
  mqtt::AddBrokerOptions(command, o.broker);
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

Clock::time_point After(double seconds) {
  // Cut to whole milliseconds: 0.1 becomes 100 ms. The clock is a steady one, so setting the
  // computer's time does not move a deadline.
  return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

std::string PrinterPrefix(const PrinterKey& printer) {
  // The reverse of PrinterTopic, with the final slash included so that a caller just appends the
  // leaf, as in "paragon/shop/till1/" and "jobs".
  return "paragon/" + printer.first + "/" + printer.second + "/";
}

void Fleet::Take(const std::string& topic, const std::string& payload) {
  // Compared before the topic is taken apart, since the echo marks the end of the retained
  // messages and describes no printer.
  if (topic == echoTopic) {
    complete = true;
    return;
  }
  const auto levels = PrinterTopic(topic);
  if (!levels) return;
  const auto& [site, name, leaf] = *levels;
  if (leaf == "online") {
    // Indexing creates the printer on its first message, so `online` and `status` may come in
    // either order. Any payload other than "true" counts as offline; a printer with no such
    // message keeps no value, shown as "-".
    printers[{site, name}].online = payload == "true";
  } else if (leaf == "status") {
    // Without exceptions, a malformed payload parses to a value that is no object; it is ignored
    // and the status taken earlier stays.
    const auto status = nlohmann::json::parse(payload, nullptr, false);
    if (status.is_object()) printers[{site, name}].status = Shown(status);
  }
}

void ReadFleet(BrokerSession& session, const FleetOptions& o, Fleet& fleet) {
  // "+" matches exactly one topic level, so an empty site option subscribes to every site.
  const std::string site = o.site.empty() ? "+" : o.site;
  const auto deadline = After(o.listenSeconds);
  // Set before subscribing, because Take needs it to recognise the echo when it arrives.
  fleet.echoTopic = session.EchoTopic();
  // At QoS 0: a broker sends a subscriber at most a few QoS 1 messages unanswered and queues
  // only so many more (mosquitto 1000 by default), dropping the rest, so that on a larger fleet
  // most printers' states, and the echo, would never come. Over the one connection a command
  // lasts, QoS 1 would keep nothing more.
  session.Subscribe(
      {"paragon/" + site + "/+/status", "paragon/" + site + "/+/online", fleet.echoTopic}, 0,
      deadline);
  // Sent after Subscribe has returned with the grant: an echo published earlier could be missed,
  // or come before the retained messages it is to follow.
  session.Publish(fleet.echoTopic, "", deadline);
  // A broker that refuses the echo to this user (its ACL) leaves the listening time to end it.
  session.RunUntil([&] { return fleet.complete; }, deadline);
}

std::string Cell(const Json& value) {
  if (value.is_null()) return "-";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  // Returned as it is, since dump() would put quotes around it.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    // Each item goes through Cell again: ["a", true, null] becomes "a,yes,-".
    for (const auto& item : value) text += (text.empty() ? "" : ",") + Cell(item);
    return text.empty() ? "-" : text;
  }
  return value.dump();
}


}  // namespace paragon::cli::fleet

namespace paragon::cli {

void AddFleet(CLI::App& app) {
  // Both callbacks hold these by shared ownership, as parsing fills them and runs the actions
  // after this function has returned.
  auto fleet = std::make_shared<fleet::FleetOptions>();
  auto send = std::make_shared<fleet::SendOptions>();
  auto* command = app.add_subcommand(
      "fleet",
      "the printers on an MQTT broker: site, printer, online, ready, conditions, last "
      "receipt, age of the reading");
  fleet::AddBrokerOptions(*command, *fleet);
  command->require_subcommand(0, 1);
  auto* sendCommand = command->add_subcommand(
      "send", "one job to every printer seen (or those named), each one's outcome");
  // Lets the broker options, defined on `fleet`, also be written after `send`.
  sendCommand->fallthrough();
  sendCommand->add_option("--kind", send->kind, tools::AgentKindList())
      ->required()
      ->check(CLI::IsMember(tools::AgentKindNames()));
  sendCommand
      ->add_option("--client-id", send->clientId,
                   "the job's id; each printer's is ID/SITE/PRINTER, so that the same "
                   "command again is the same jobs")
      ->required();
  sendCommand->add_option("--file", send->file,
                          "the request's JSON, as the agent takes it (- for standard input)");
  sendCommand->add_option(
      "--printer", send->printers,
      "only the printer of this name, at every site unless --site (repeatable)");
  sendCommand
      ->add_option("--timeout", send->timeoutSeconds, "seconds at most to wait for the outcomes")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 86400.0));
  // Called from the actions, when every option has its value; both check before connecting, so
  // that contradictory broker options end with the usage status.
  auto checked = [fleet] {
    if (std::string why = mqtt::BrokerOptionsProblem(fleet->broker); !why.empty()) {
      throw ToolError(Exit::kUsage, why);
    }
  };
  command->callback([sendCommand, fleet, checked] {
    // CLI11 runs the parent's callback as well when a subcommand is given; without this return
    // `fleet send` would also list the fleet.
    if (sendCommand->parsed()) return;
    checked();
    fleet::List(*fleet);
  });
  sendCommand->callback([fleet, send, checked] {
    checked();
    fleet::Send(*fleet, *send);
  });
}

}  // namespace paragon::cli
