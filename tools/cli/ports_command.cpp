// `ports`: every serial port of this computer, what the system knows of it (its by-id names or
// friendly name, a USB adapter's ids and strings) and whether it is free or another program
// holds it; with --probe, which of the free ones a printer answers on, asked for its status
// only (nothing that prints or books).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/commands.h"
#include "cli/table.h"
#include "receipt/engine.h"
#include "receipt/status.h"
#include "system/serial_ports.h"

namespace paragon::cli {

namespace {

using Json = nlohmann::ordered_json;
using tools::sys::PortState;
using tools::sys::SerialPort;

struct Probe {
  bool printer = false;
  tools::Health health;  // a printer's
  std::string why;       // no printer's: why not
};

// The port opened at the printer's settings and asked for the printer's state, as `status`
// reads it. The first query is the cash register's ENQ, which waits at most a second: a port
// with nothing behind it gives up then.
Probe ProbePort(const std::string& name, int baud) {
  Probe probe;
  std::unique_ptr<tools::Engine> engine;
  try {
    engine = tools::Engine::Open({name, baud, "", 0, false});
  } catch (const tools::EngineError& e) {
    probe.why = "cannot open: " + e.message;
    return probe;
  }
  try {
    probe.health = tools::Assess(tools::ReadState());
    probe.printer = true;
  } catch (const tools::Failure& e) {
    probe.why = KindOf(e.result()) == Exit::kNoAnswer ? "no answer" : e.what();
  }
  return probe;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* StateKey(PortState state) {
  switch (state) {
    case PortState::kFree:
      return "free";
    case PortState::kInUse:
      return "in_use";
    case PortState::kNoAccess:
      return "no_access";
    case PortState::kUnusable:
      break;
  }
  return "unusable";
}

Json OrNull(const std::string& text) {
  return text.empty() ? Json() : Json(text);
}

Json PortJson(const SerialPort& port, const std::optional<Probe>& probe, bool probed) {
  Json usb;
  if (port.usb) {
    usb = {{"vendor_id", port.usb->vendorId},
           {"product_id", port.usb->productId},
           {"manufacturer", OrNull(port.usb->manufacturer)},
           {"product", OrNull(port.usb->product)},
           {"serial", OrNull(port.usb->serial)}};
  }
  Json out = {{"port", port.name},
              {"by_id", port.aliases},
              {"description", OrNull(port.description)},
              {"device", OrNull(port.device)},
              {"usb", usb},
              {"state", StateKey(port.state)},
              {"why", OrNull(port.why)}};
  if (probed) {
    Json shown;
    if (probe && probe->printer) {
      shown = {{"printer", true},
               {"ready", probe->health.ready},
               {"conditions", probe->health.conditions}};
    } else if (probe) {
      shown = {{"printer", false}, {"why", probe->why}};
    }
    out["probe"] = shown;  // null: not probed, the port is not free
  }
  return out;
}

std::string UsbText(const SerialPort& port) {
  if (!port.usb) return "-";
  std::vector<std::string> parts{port.usb->vendorId + ":" + port.usb->productId};
  if (!port.usb->manufacturer.empty()) parts.push_back(port.usb->manufacturer);
  if (!port.usb->product.empty()) parts.push_back(port.usb->product);
  if (!port.usb->serial.empty()) parts.push_back("(" + port.usb->serial + ")");
  return Joined(parts, " ");
}

std::string StateCell(const SerialPort& port) {
  const std::string state = tools::sys::StateText(port.state);
  if (port.why.empty()) return state;
  return port.why.rfind(state, 0) == 0 ? port.why : state + ": " + port.why;
}

std::string ProbeCell(const std::optional<Probe>& probe) {
  if (!probe) return "not probed";
  if (!probe->printer) return probe->why;
  if (probe->health.ready) return "printer: answers, ready";
  return "printer: answers, not ready (" + Joined(probe->health.conditions, ", ") + ")";
}


struct PortsOptions {
  bool json = false;
  bool probe = false;
  int baud = 9600;
};

void ListPorts(const PortsOptions& options) {
  const std::vector<SerialPort> ports = tools::sys::ListSerialPorts();
  std::vector<std::optional<Probe>> probes(ports.size());
  if (options.probe) {
    // One after another: the library drives one port at a time.
    for (size_t i = 0; i < ports.size(); ++i) {
      if (ports[i].state == PortState::kFree) probes[i] = ProbePort(ports[i].name, options.baud);
    }
  }
  if (options.json) {
    Json all = Json::array();
    for (size_t i = 0; i < ports.size(); ++i) {
      all.push_back(PortJson(ports[i], probes[i], options.probe));
    }
    std::printf("%s\n", all.dump(2).c_str());
    return;
  }
  if (ports.empty()) {
    std::printf("no serial ports\n");
    return;
  }
  std::vector<std::vector<std::string>> rows{{"port", "name", "device", "usb", "state"}};
  if (options.probe) rows[0].push_back("printer");
  for (size_t i = 0; i < ports.size(); ++i) {
    const SerialPort& port = ports[i];
    std::vector<std::string> names;
    for (const std::string& alias : port.aliases) names.push_back(BaseName(alias));
    if (!port.description.empty()) names.push_back(port.description);
    std::vector<std::string> row{port.name, names.empty() ? "-" : Joined(names, ", "),
                                 port.device.empty() ? "-" : port.device, UsbText(port),
                                 StateCell(port)};
    if (options.probe) row.push_back(ProbeCell(probes[i]));
    rows.push_back(std::move(row));
  }
  PrintTable(rows);
}

}  // namespace

void AddPorts(CLI::App& app) {
  auto options = std::make_shared<PortsOptions>();
  auto* command = app.add_subcommand(
      "ports",
      "every serial port, what the system knows of it (by-id names or friendly name, a USB "
      "adapter's ids and strings) and whether it is free or in use; no --port");
  command->add_flag("--json", options->json, "as JSON: an array of objects");
  command->add_flag("--probe", options->probe,
                    "ask each free port for a printer's status (nothing is printed), about a "
                    "second for a port with nothing behind it, and name those that answer");
  command->add_option("-b,--baud", options->baud, "line speed for --probe")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  command->callback([options] { ListPorts(*options); });
}

}  // namespace paragon::cli
