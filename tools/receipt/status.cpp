/*
 * Reads the printer's state through the library and judges it. ReadState gathers the ENQ and DLE
 * bits and the fiscal status reply, in the newer layout or an older one, into one PrinterState.
 * Assess runs the kRules table over that and gives a Health, which StateLines and StateObject put
 * ahead of the raw values. KnownConditions hands out the descriptions of the same table, so what
 * is judged and what is listed stay together. A failed query throws and leaves no state to assess;
 * Offline is the Health for that case.
 */
#include "receipt/status.h"

#include <paragon/paragon.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "receipt/decimal.h"
#include "receipt/outcome.h"

namespace paragon::tools {

namespace {

// The eight status bytes that lead the fiscal status reply, by position.
enum StatusByte {
  // Counted from 0 here, while the sources named in kRules count from 1: kBlockingFault is index 2
  // and "byte 3" there. The order is that of the reply, so entries cannot be moved or slipped in
  // between.
  kFiscalMode,
  kReceiptOpen,
  kBlockingFault,
  kReportDue,
  kErrorMode,
  kLastError,
  kOperator,
  kReceiptLines
};
// Where the flag bits sit in PrinterState.
constexpr int kEnqBit3 = 0, kEnqBit2 = 1, kEnqBit1 = 2, kEnqBit0 = 3;  // cashRegister[]
// Both arrays run from the highest bit down, so an index is not the bit's number: DLE bit 2 sits
// in printer[0].
constexpr int kDleBit2 = 0, kDleBit1 = 1, kDleBit0 = 2;                // printer[]

// The test is a plain function pointer, so the lambdas in kRules capture nothing and judge by the
// state alone. The order of the table becomes the order of the names in Health.
struct Rule {
  ConditionInfo info;
  bool (*present)(const PrinterState&);
};

// Unknown bits block: a printer that reports something nobody here can read is not called ready.
const Rule kRules[] = {
    {{"offline", "no answer to ENQ, DLE or the status request",
      "the printer does not answer: switched off, cable out, wrong port or speed", true},
     [](const PrinterState&) { return false; }},  // a state that was read came from an answer
    {{"paper_out", "DLE bit 1", "the paper has run out: documents are refused until a new roll",
      true},
     [](const PrinterState& s) { return s.printer[kDleBit1] != 0; }},
    {{"blocking_fault", "status request, byte 3", "the printer reports a fault that stops sales",
      true},
     [](const PrinterState& s) { return s.fiscal.bytes[kBlockingFault] != 0; }},
    {{"receipt_open", "ENQ bit 3, status request byte 2",
      "a receipt is open; left over outside a job it blocks the next one (`paragon recover`)",
      true},
     [](const PrinterState& s) {
       // Either source is enough: the receipt counts as closed only when both say so.
       return s.cashRegister[kEnqBit3] != 0 || s.fiscal.bytes[kReceiptOpen] != 0;
     }},
    {{"printer_bit0", "DLE bit 0", "set; a meaning this project does not know", true},
     [](const PrinterState& s) { return s.printer[kDleBit0] != 0; }},
    {{"printer_bit2", "DLE bit 2", "set; a meaning this project does not know", true},
     [](const PrinterState& s) { return s.printer[kDleBit2] != 0; }},
    {{"cash_register_bit0", "ENQ bit 0", "set; a meaning this project does not know", true},
     [](const PrinterState& s) { return s.cashRegister[kEnqBit0] != 0; }},
    {{"daily_report_due", "status request, byte 4",
      "sales since the last daily report: the day is to be closed with one", false},
     [](const PrinterState& s) { return s.fiscal.bytes[kReportDue] != 0; }},
    {{"not_fiscal", "status request, byte 1 is 0",
      "the printer is not in fiscal mode: its receipts are no fiscal documents", false},
     [](const PrinterState& s) { return s.fiscal.bytes[kFiscalMode] == 0; }},
    {{"operator_logged_in", "ENQ bit 1, status request byte 7", "an operator is logged in", false},
     [](const PrinterState& s) {
       return s.cashRegister[kEnqBit1] != 0 || s.fiscal.bytes[kOperator] != 0;
     }},
    {{"last_command_refused", "ENQ bit 2 is 0",
      "the printer refused the last command before the status was read", false},
     [](const PrinterState& s) { return s.cashRegister[kEnqBit2] == 0; }},
};

// A null pointer becomes an empty string, since building a std::string from null is not allowed.
std::string Text(const char* text) {
  return text ? text : "";
}

// A template because the layouts are separate types that share these member names but differ in
// how many rates and amounts they hold. rateCount has to be the layout's own count, as it bounds
// the reading of both arrays. Rates and totals are appended, so `out` must come in with both lists
// empty.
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
  // For k = 3, amounts 0 to 2 are the letters A to C, 3 is the day's total and 4 the drawer.
  out.drawer = Text(record.amounts[k + 1]);  // after the letter totals and the day's total
}

FiscalStatus ReadOld() {
  uint8_t k = 0;
  OldStatusRecord record;
  // The library fills in k along with the record, and k decides which variant of the record is
  // read.
  Check(O_LBFSTRQ(&k, &record), "fiscal status");
  FiscalStatus out;
  out.newGeneration = false;
  // The lambda is given the variant's own rate count, not the raw k: a k of 9 selects the sixth
  // variant and reads six rates, staying within its arrays.
  VisitOldStatus(record, k,
                 [&out](const auto& variant, int rates) { TakeOld(variant, rates, out); });
  return out;
}

char Letter(size_t i) {
  return char('A' + i);
}

const char* YesNo(bool flag) {
  return flag ? "yes" : "no";
}

}  // namespace

// Compares in hundredths of a percent: "23.00" is 2300 and defined, "101.00" is 10100 and not.
// Text that does not parse counts as not defined.
bool RateDefined(const std::string& rate) {
  const auto percent = ParseDecimal(rate, 2);
  return percent && *percent <= 10000;
}

const std::vector<ConditionInfo>& KnownConditions() {
  // Built once, at the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<ConditionInfo> known = [] {
    std::vector<ConditionInfo> out;
    for (const Rule& rule : kRules) out.push_back(rule.info);
    return out;
  }();
  return known;
}

// Starts from ready, and one blocking condition is enough to clear it. The loop goes on after
// that, so the list is complete: paper out with a daily report due gives not ready and both names.
// The state must have been read first, because a default one, all zeros, would pass as ready.
Health Assess(const PrinterState& state) {
  Health health;
  health.ready = true;
  for (const Rule& rule : kRules) {
    if (!rule.present(state)) continue;
    health.conditions.push_back(rule.info.name);
    if (rule.info.blocks) health.ready = false;
  }
  return health;
}

Health Offline() {
  // Assess never yields this name, as its rule is false for any state that was read. It is written
  // out here and has to match the entry in kRules.
  return {false, {"offline"}};
}

nlohmann::ordered_json HealthObject(const Health& health) {
  // With no condition present the list is still written, as an empty array.
  return {{"ready", health.ready}, {"conditions", health.conditions}};
}

FiscalStatus ReadFiscalStatus() {
  StatusRecord record;
  const ResultCode r = LBFSTRQ(&record);
  // The older generation refuses the newer request, or answers it in a layout of its own. A
  // printer that did not answer, or whose answer was damaged, is not thereby an older one:
  // asked the older request, a newer printer answers it too, and would pass for older.
  if (r == PARAGON_ERR_DEVICE || r == PARAGON_ERR_REPLY_FIELDS) return ReadOld();
  Check(r, "fiscal status");
  FiscalStatus out;
  TakeCommon(record, 7, out);
  // In the newer layout the drawer follows the seven letters directly: amounts 0 to 6 are A to G.
  out.drawer = Text(record.amounts[7]);
  return out;
}

PrinterState ReadState() {
  // The control bytes are asked before the fiscal status, so that ENQ bit 2 tells of the command
  // before this reading and not of the status request. The empty FiscalStatus only fills the place
  // until the next line.
  PrinterState state = ReadState(FiscalStatus{});
  state.fiscal = ReadFiscalStatus();
  return state;
}

PrinterState ReadState(const FiscalStatus& fiscal) {
  PrinterState state;
  CashRegisterStatus cr;
  // Check throws on a failed query, so a PrinterState is returned complete or not at all.
  Check(GetStatus_CashRegister(&cr), "cash-register status");
  PrinterStatus pr;
  Check(GetStatus_Printer(&pr), "printer status");
  state.cashRegister[kEnqBit3] = cr.Bit3;
  state.cashRegister[kEnqBit2] = cr.Bit2;
  state.cashRegister[kEnqBit1] = cr.Bit1;
  state.cashRegister[kEnqBit0] = cr.Bit0;
  state.printer[kDleBit2] = pr.Bit2;
  state.printer[kDleBit1] = pr.Bit1;
  state.printer[kDleBit0] = pr.Bit0;
  state.fiscal = fiscal;
  return state;
}

std::string StateLines(const PrinterState& s) {
  std::ostringstream out;
  const Health health = Assess(s);
  out << (health.ready ? "ready" : "NOT READY") << "\n";
  for (const std::string& name : health.conditions) {
    // Health carries names only, so the meaning and the source are looked up by name; a name
    // without an entry would print nothing.
    for (const ConditionInfo& c : KnownConditions()) {
      if (name == c.name) out << "  " << c.name << ": " << c.meaning << " (" << c.source << ")\n";
    }
  }
  const int* cr = s.cashRegister;
  // These are the bits as they were read. Bit 2 is set when the command was accepted, the reverse
  // of the condition last_command_refused.
  out << "cash register: receipt open " << YesNo(cr[kEnqBit3]) << ", last command accepted "
      << YesNo(cr[kEnqBit2]) << ", operator logged in " << YesNo(cr[kEnqBit1]) << ", bit 0 "
      << YesNo(cr[kEnqBit0]) << "\n";
  out << "printer: paper out " << YesNo(s.printer[kDleBit1]) << ", bit 2 "
      << YesNo(s.printer[kDleBit2]) << ", bit 0 " << YesNo(s.printer[kDleBit0]) << "\n";
  const FiscalStatus& f = s.fiscal;
  // The status bytes are uint8_t, which a stream writes as characters, hence the int() around
  // those shown as numbers.
  out << "fiscal status (" << (f.newGeneration ? "newer" : "older") << " printer):\n"
      << "  fiscal mode: " << YesNo(f.bytes[kFiscalMode]) << "\n"
      << "  receipt open: " << YesNo(f.bytes[kReceiptOpen]) << "\n"
      << "  blocking fault: " << YesNo(f.bytes[kBlockingFault]) << "\n"
      << "  daily report due: " << YesNo(f.bytes[kReportDue]) << "\n"
      << "  error mode: " << int(f.bytes[kErrorMode]) << "\n"
      << "  last error: " << int(f.bytes[kLastError]) << "\n"
      << "  operator logged in: " << YesNo(f.bytes[kOperator]) << "\n"
      << "  lines in the receipt: " << int(f.bytes[kReceiptLines]) << "\n";
  out << "  VAT rates:";
  for (size_t i = 0; i < f.rates.size(); ++i) {
    // Only an empty rate becomes a dash; one above 100.00 is shown as the printer gave it, though
    // StateObject makes it null.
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
  const int* cr = s.cashRegister;
  Json cashRegister = {{"receipt_open", cr[kEnqBit3] != 0},
                       {"last_command_accepted", cr[kEnqBit2] != 0},
                       {"operator_logged_in", cr[kEnqBit1] != 0},
                       {"bit0", cr[kEnqBit0] != 0}};
  Json printer = {{"paper_out", s.printer[kDleBit1] != 0},
                  {"bit2", s.printer[kDleBit2] != 0},
                  {"bit0", s.printer[kDleBit0] != 0}};
  const FiscalStatus& f = s.fiscal;
  Json fiscal = {{"generation", f.newGeneration ? "newer" : "older"},
                 {"fiscal_mode", f.bytes[kFiscalMode] != 0},
                 {"receipt_open", f.bytes[kReceiptOpen] != 0},
                 {"blocking_fault", f.bytes[kBlockingFault] != 0},
                 {"daily_report_due", f.bytes[kReportDue] != 0},
                 {"error_mode", int(f.bytes[kErrorMode])},
                 {"last_error", int(f.bytes[kLastError])},
                 {"operator_logged_in", f.bytes[kOperator] != 0},
                 {"receipt_lines", int(f.bytes[kReceiptLines])}};
  // Started as objects, because a default JSON value is null: a reply without letters then gives
  // {} and not null.
  Json rates = Json::object(), totals = Json::object();
  for (size_t i = 0; i < f.rates.size(); ++i) {
    // A letter switched off reads as null, as set_vat_rates takes it.
    rates[std::string(1, Letter(i))] = RateDefined(f.rates[i]) ? Json(f.rates[i]) : Json();
  }
  // Amounts stay the printer's own text here; nothing is parsed or rounded.
  for (size_t i = 0; i < f.totals.size(); ++i) totals[std::string(1, Letter(i))] = f.totals[i];
  fiscal["vat_rates"] = rates;
  fiscal["day_totals"] = totals;
  fiscal["last_receipt"] = f.lastReceipt;
  fiscal["drawer"] = f.drawer;
  fiscal["serial_number"] = f.serial;
  // ordered_json keeps the order of insertion, so the readiness and the conditions come ahead of
  // the sources.
  Json out = HealthObject(Assess(s));
  out["cash_register"] = cashRegister;
  out["printer"] = printer;
  out["fiscal"] = fiscal;
  return out;
}

std::string StateJson(const PrinterState& s) {
  return StateObject(s).dump(2) + "\n";
}

}  // namespace paragon::tools
