// The printer's state as the three status sources give it: the cash register (ENQ), the printer
// (DLE) and the fiscal status request, read once; and the one judgement of it every tool shows:
// whether the printer is ready, and the named conditions it is in (README.md in this folder has
// the table). Shared by the command-line tool and the print agent.
#pragma once

#include <paragon/paragon.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace paragon::tools {

struct FiscalStatus {
  bool newGeneration = true;       // answered the newer request (seven rates)
  uint8_t bytes[8] = {};           // the eight status bytes
  std::vector<std::string> rates;  // by letter from A, as the printer gave them (RateDefined)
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

// A condition the printer can be in: its name in every tool's output, where it comes from, what
// it means, and whether it keeps the printer from being ready.
struct ConditionInfo {
  const char* name;
  const char* source;
  const char* meaning;
  bool blocks;
};

// Whether a letter's rate, as the printer gives it, is one it sells at: not empty, and at most
// 100.00 (the exempt rate); a rate above that switches the letter off (set_vat_rates sends
// 101.00 for a letter given as null).
bool RateDefined(const std::string& rate);

// Every condition the project knows, in the order the tools list them.
const std::vector<ConditionInfo>& KnownConditions();

// The judgement: ready when the printer answered and no condition that blocks is present.
struct Health {
  bool ready = false;
  std::vector<std::string> conditions;  // names, in the order of KnownConditions

  bool Has(std::string_view condition) const {
    return std::find(conditions.begin(), conditions.end(), condition) != conditions.end();
  }
};

Health Assess(const PrinterState& state);
Health Offline();  // the printer did not answer the status queries
nlohmann::ordered_json HealthObject(const Health& health);  // {"ready":..., "conditions":[...]}

// Throws Failure when a query fails.
PrinterState ReadState();
// The same with the fiscal status read just before: only the control bytes are asked.
PrinterState ReadState(const FiscalStatus& fiscal);
FiscalStatus ReadFiscalStatus();

// Calls f(variant, k) with the layout of the older fiscal status reply that k names: k rates
// and k + 2 amounts; a k above 5 names the sixth, the widest.
template <class F>
void VisitOldStatus(const OldStatusRecord& record, uint8_t k, F&& f) {
  switch (k) {
    case 1:
      return f(record.variant1, 1);
    case 2:
      return f(record.variant2, 2);
    case 3:
      return f(record.variant3, 3);
    case 4:
      return f(record.variant4, 4);
    case 5:
      return f(record.variant5, 5);
    default:
      return f(record.variant6, 6);
  }
}

// The readiness first, then each source: flags as yes/no and booleans, counts as numbers.
std::string StateLines(const PrinterState& state);
nlohmann::ordered_json StateObject(const PrinterState& state);
std::string StateJson(const PrinterState& state);  // StateObject, indented, with a newline

}  // namespace paragon::tools
