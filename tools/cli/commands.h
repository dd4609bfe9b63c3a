// The subcommands of `paragon`, one job each. Each registers its options and its action on the
// program's command line; the action runs when the command line names it.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/session.h"

namespace paragon::cli {

void AddStatus(CLI::App& app, Connection& connection);
void AddClock(CLI::App& app, Connection& connection);
void AddVat(CLI::App& app, Connection& connection);
void AddHeader(CLI::App& app, Connection& connection);
void AddDisplay(CLI::App& app, Connection& connection);
void AddReport(CLI::App& app, Connection& connection);
void AddCash(CLI::App& app, Connection& connection);
void AddReceipt(CLI::App& app, Connection& connection);
void AddSend(CLI::App& app, Connection& connection);
void AddRecover(CLI::App& app, Connection& connection);
// The serial ports of this computer, free or in use, and with --probe the printers on them.
void AddPorts(CLI::App& app);
// The printers on an MQTT broker, and one job sent to many (built where libmosquitto is).
void AddFleet(CLI::App& app);

}  // namespace paragon::cli
