#include "status.h"

#include <paragon/paragon.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "outcome.h"

namespace paragon::tools {

namespace {

// The meaning of the status bytes that lead the fiscal status reply.
constexpr const char* kStatusBytes[8] = {"fiscal_mode",        "receipt_open", "blocking_fault",
                                         "daily_report_due",   "error_mode",   "last_error",
                                         "operator_logged_in", "receipt_lines"};

std::string Text(const char* text) {
  return text ? text : "";
}

template <class Record>
void TakeCommon(const Record& record, int rateCount, FiscalStatus& out) {
  for (int i = 0; i < 8; ++i) out.bytes[i] = record.status[i];
  for (int i = 0; i < rateCount; ++i) out.rates.push_back(Text(record.vatRates[i]));
  out.lastReceipt = record.value;
  for (int i = 0; i < rateCount; ++i) out.totals.push_back(Text(record.amounts[i]));
  out.serial = Text(record.closing);
}

// The older generation answers only the older request, whose layout has k rates.
template <class Record>
void TakeOld(const Record& record, int k, FiscalStatus& out) {
  TakeCommon(record, k, out);
  out.drawer = Text(record.amounts[k + 1]);  // after the letter totals and the day's total
}

FiscalStatus ReadOld() {
  uint8_t k = 0;
  OldStatusRecord record;
  Check(O_LBFSTRQ(&k, &record), "fiscal status");
  FiscalStatus out;
  out.newGeneration = false;
  VisitOldStatus(record, k,
                 [&out](const auto& variant, int rates) { TakeOld(variant, rates, out); });
  return out;
}

char Letter(size_t i) {
  return char('A' + i);
}

}  // namespace

FiscalStatus ReadFiscalStatus() {
  StatusRecord record;
  if (LBFSTRQ(&record) != PARAGON_OK) return ReadOld();
  FiscalStatus out;
  TakeCommon(record, 7, out);
  out.drawer = Text(record.amounts[7]);
  return out;
}

PrinterState ReadState() {
  PrinterState state;
  CashRegisterStatus cr;
  Check(GetStatus_CashRegister(&cr), "cash-register status");
  PrinterStatus pr;
  Check(GetStatus_Printer(&pr), "printer status");
  state.cashRegister[0] = cr.Bit3;
  state.cashRegister[1] = cr.Bit2;
  state.cashRegister[2] = cr.Bit1;
  state.cashRegister[3] = cr.Bit0;
  state.printer[0] = pr.Bit2;
  state.printer[1] = pr.Bit1;
  state.printer[2] = pr.Bit0;
  state.fiscal = ReadFiscalStatus();
  return state;
}

std::string StateLines(const PrinterState& s) {
  std::ostringstream out;
  const auto yes = [](int bit) { return bit ? "yes" : "no"; };
  out << "cash register: receipt open " << yes(s.cashRegister[0]) << ", last command accepted "
      << yes(s.cashRegister[1]) << ", operator logged in " << yes(s.cashRegister[2]) << ", bit 0 "
      << s.cashRegister[3] << "\n";
  out << "printer: bits 2-0 " << s.printer[0] << s.printer[1] << s.printer[2] << "\n";
  const FiscalStatus& f = s.fiscal;
  out << "fiscal status (" << (f.newGeneration ? "newer" : "older") << " printer):\n";
  for (int i = 0; i < 8; ++i) out << "  " << kStatusBytes[i] << ": " << int(f.bytes[i]) << "\n";
  out << "  VAT rates:";
  for (size_t i = 0; i < f.rates.size(); ++i) {
    out << " " << Letter(i) << " " << (f.rates[i].empty() ? "-" : f.rates[i]);
  }
  out << "\n  day totals:";
  for (size_t i = 0; i < f.totals.size(); ++i) out << " " << Letter(i) << " " << f.totals[i];
  out << "\n  last receipt: " << f.lastReceipt << "\n  drawer: " << f.drawer
      << "\n  serial number: " << f.serial << "\n";
  return out.str();
}

nlohmann::ordered_json StateObject(const PrinterState& s) {
  using Json = nlohmann::ordered_json;
  Json cashRegister = {{"receipt_open", bool(s.cashRegister[0])},
                       {"last_command_accepted", bool(s.cashRegister[1])},
                       {"operator_logged_in", bool(s.cashRegister[2])},
                       {"bit0", bool(s.cashRegister[3])}};
  Json printer = {
      {"bit2", bool(s.printer[0])}, {"bit1", bool(s.printer[1])}, {"bit0", bool(s.printer[2])}};
  const FiscalStatus& f = s.fiscal;
  Json fiscal = {{"generation", f.newGeneration ? "newer" : "older"}};
  for (int i = 0; i < 8; ++i) fiscal[kStatusBytes[i]] = f.bytes[i];
  Json rates = Json::object(), totals = Json::object();
  for (size_t i = 0; i < f.rates.size(); ++i) {
    rates[std::string(1, Letter(i))] = f.rates[i].empty() ? Json() : Json(f.rates[i]);
  }
  for (size_t i = 0; i < f.totals.size(); ++i) totals[std::string(1, Letter(i))] = f.totals[i];
  fiscal["vat_rates"] = rates;
  fiscal["day_totals"] = totals;
  fiscal["last_receipt"] = f.lastReceipt;
  fiscal["drawer"] = f.drawer;
  fiscal["serial_number"] = f.serial;
  return {{"cash_register", cashRegister}, {"printer", printer}, {"fiscal", fiscal}};
}

std::string StateJson(const PrinterState& s) {
  return StateObject(s).dump(2) + "\n";
}

}  // namespace paragon::tools
