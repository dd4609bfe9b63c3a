#include "result.h"

#include <paragon/paragon.h>

#include <algorithm>
#include <cstdio>

#include "decimal.h"
#include "outcome.h"

namespace paragon::tools {

namespace {

using Json = nlohmann::ordered_json;

int64_t Amount(const std::string& text, const char* what) {
  const auto units = ParseDecimal(text, 2);
  if (!units)
    throw Failure(std::string("the printer's ") + what + " \"" + text + "\" is no amount");
  return *units;
}

// Each letter's total, in hundredths, from the status request's texts.
std::vector<int64_t> Totals(const FiscalStatus& status) {
  std::vector<int64_t> out;
  for (const std::string& t : status.totals) out.push_back(Amount(t, "day total"));
  return out;
}

char Letter(size_t i) {
  return char('A' + i);
}

}  // namespace

std::string ReadPrinterClock() {
  ClockReading c{};
  Check(LBSENDCK(&c), "the printer's clock");
  char text[32];
  std::snprintf(text, sizeof text, "20%02u-%02u-%02uT%02u:%02u:%02u", c.year, c.month, c.day,
                c.hour, c.minute, c.second);
  return text;
}

Json ReadReceiptResult(const FiscalStatus& before, const Receipt& receipt,
                       std::optional<FiscalStatus>* read) {
  const FiscalStatus after = ReadFiscalStatus();
  if (read) *read = after;
  const std::string printedAt = ReadPrinterClock();
  const std::vector<int64_t> was = Totals(before), is = Totals(after);
  Json byLetter = Json::object();
  int64_t total = 0;
  for (size_t i = 0; i < is.size() && i < was.size(); ++i) {
    if (is[i] == was[i]) continue;
    byLetter[std::string(1, Letter(i))] = FormatDecimal(is[i] - was[i], 2);
    total += is[i] - was[i];
  }
  // Without "cash" the rest was paid exactly; change comes only out of cash. Deposits are due
  // besides the sales, outside the day's totals.
  const int64_t dueInCash = std::max<int64_t>(0, Due(receipt) - NonCash(receipt));
  const int64_t change = receipt.cash ? std::max<int64_t>(0, *receipt.cash - dueInCash) : 0;
  return {{"receipt_number", after.lastReceipt},
          {"printed_at", printedAt},
          {"total", FormatDecimal(total, 2)},
          {"change", FormatDecimal(change, 2)},
          {"vat_totals", byLetter}};
}

Json ReadDailyReportResult(const FiscalStatus& before) {
  const FiscalStatus after = ReadFiscalStatus();
  const std::string printedAt = ReadPrinterClock();
  Json byLetter = Json::object();
  int64_t total = 0;
  const std::vector<int64_t> day = Totals(before);
  for (size_t i = 0; i < day.size(); ++i) {
    byLetter[std::string(1, Letter(i))] = FormatDecimal(day[i], 2);
    total += day[i];
  }
  return {{"printed_at", printedAt},
          {"day_totals", byLetter},
          {"day_total", FormatDecimal(total, 2)},
          {"drawer", after.drawer}};
}

Json ReadCashResult(const std::string& amount) {
  const FiscalStatus after = ReadFiscalStatus();
  return {{"printed_at", ReadPrinterClock()}, {"amount", amount}, {"drawer", after.drawer}};
}

std::string ReceiptResultLine(const Json& result) {
  return "receipt " + std::to_string(result.at("receipt_number").get<int64_t>()) + ", total " +
         result.at("total").get<std::string>() + ", change " +
         result.at("change").get<std::string>();
}

}  // namespace paragon::tools
