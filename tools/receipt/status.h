// The printer's state as the three status sources give it: the cash register (ENQ), the printer
// (DLE) and the fiscal status request, read once and shown as lines or as JSON. Shared by the
// command-line tool and the print agent.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace paragon::tools {

struct FiscalStatus {
  bool newGeneration = true;       // answered the newer request (seven rates)
  uint8_t bytes[8] = {};           // the eight status bytes
  std::vector<std::string> rates;  // by letter from A; empty: not defined
  int32_t lastReceipt = 0;
  std::vector<std::string> totals;  // the day's totals by letter
  std::string drawer;
  std::string serial;
};

struct PrinterState {
  int cashRegister[4] = {};  // ENQ bits 3, 2, 1, 0
  int printer[3] = {};       // DLE bits 2, 1, 0
  FiscalStatus fiscal;
};

// Throws Failure when a query fails.
PrinterState ReadState();
FiscalStatus ReadFiscalStatus();

std::string StateLines(const PrinterState& state);
nlohmann::ordered_json StateObject(const PrinterState& state);
std::string StateJson(const PrinterState& state);  // StateObject, indented, with a newline

}  // namespace paragon::tools
