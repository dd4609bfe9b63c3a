// `paragon fleet`: what the agents on an MQTT broker publish of their printers, and one job
// sent to many of them. Shared by the table (fleet.cpp) and the sending (fleet_send.cpp).
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/broker_session.h"

namespace paragon::cli::fleet {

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
  // Of the last status published (null before any), only what the table shows: ready,
  // conditions, read_at, the agent's figures (metrics), and the fiscal last_receipt as
  // last_receipt. A whole reading held for
  // each of a thousand printers was most of the command's memory.
  nlohmann::json status;
};

// A printer by its site and name; the printers ordered so.
using PrinterKey = std::pair<std::string, std::string>;
using Printers = std::map<PrinterKey, Printer>;

// What the broker has told of the printers, as it comes.
struct Fleet {
  Printers printers;
  std::string echoTopic;  // the session's: its message back marks the end of the retained ones
  bool complete = false;

  void Take(const std::string& topic, const std::string& payload);
};

// paragon/SITE/PRINTER/: the topics of a printer's agent.
std::string PrinterPrefix(const PrinterKey& printer);

Clock::time_point After(double seconds);

// Reads the retained `status` and `online` of every printer (of the site, when given) until the
// broker has sent them all, or the listening time is over.
void ReadFleet(BrokerSession& session, const FleetOptions& options, Fleet& fleet);

// A JSON value as a table shows it: "-" for null, yes or no, a list joined by commas.
std::string Cell(const Json& value);

// The job sent to each printer, and each one's outcome (throws ToolError when not all printed).
void Send(const FleetOptions& fleet, const SendOptions& send);

}  // namespace paragon::cli::fleet
