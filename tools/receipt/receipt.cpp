#include "receipt.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "check.h"
#include "decimal.h"

namespace paragon::tools {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ReceiptError(where + ": " + what);
}

const Json& Field(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) Fail(where, std::string("\"") + key + "\" is missing");
  return *it;
}

std::string Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Fail(where, "must be a string");
  return value.get<std::string>();
}

int64_t Decimal(const Json& value, int decimals, const std::string& where) {
  if (!value.is_string()) Fail(where, "must be a decimal in a string, e.g. \"12.50\"");
  auto units = ParseDecimal(value.get<std::string>(), decimals);
  if (!units) {
    Fail(where, "\"" + value.get<std::string>() + "\" is no decimal with at most " +
                    std::to_string(decimals) + " decimals");
  }
  return *units;
}

// A misspelt field would otherwise be left out of the receipt without a word.
void OnlyKnown(const Json& object, std::initializer_list<std::string_view> known,
               const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      Fail(where + "." + key, "is not a field here");
    }
  }
}

SaleLine Line(const Json& line, const std::string& where) {
  if (!line.is_object()) Fail(where, "must be an object");
  SaleLine out;
  out.name = Text(Field(line, "name", where), where + ".name");
  out.quantity = Decimal(Field(line, "quantity", where), 3, where + ".quantity");
  out.price = Decimal(Field(line, "price", where), 2, where + ".price");
  const std::string vat = Text(Field(line, "vat", where), where + ".vat");
  if (vat.size() != 1 || vat[0] < 'A' || vat[0] > 'G') Fail(where + ".vat", "must be A to G");
  out.vat = vat[0];
  OnlyKnown(line, {"name", "quantity", "price", "vat"}, where);
  return out;
}

Payment PaymentForm(const Json& payment, const std::string& where) {
  if (!payment.is_object()) Fail(where, "must be an object");
  const Json& form = Field(payment, "form", where);
  if (!form.is_number_integer() || form.get<int>() < 1 || form.get<int>() > 5) {
    Fail(where + ".form", "must be a number from 1 to 5");
  }
  Payment out{
      form.get<int>(), "", {}, Decimal(Field(payment, "amount", where), 2, where + ".amount")};
  if (payment.contains("name")) out.name = Text(payment["name"], where + ".name");
  OnlyKnown(payment, {"form", "name", "amount"}, where);
  return out;
}

}  // namespace

Receipt ParseReceipt(std::string_view json) {
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded()) throw ReceiptError("not valid JSON");
  if (!doc.is_object()) throw ReceiptError("the receipt must be a JSON object");
  Receipt receipt;
  const Json& lines = Field(doc, "lines", "receipt");
  if (!lines.is_array()) Fail("lines", "must be an array of sale lines");
  for (size_t i = 0; i < lines.size(); ++i) {
    receipt.lines.push_back(Line(lines[i], "lines[" + std::to_string(i) + "]"));
  }
  if (doc.contains("cash")) receipt.cash = Decimal(doc["cash"], 2, "cash");
  if (doc.contains("payments")) {
    const Json& payments = doc["payments"];
    if (!payments.is_array()) Fail("payments", "must be an array");
    for (size_t i = 0; i < payments.size(); ++i) {
      receipt.payments.push_back(PaymentForm(payments[i], "payments[" + std::to_string(i) + "]"));
    }
  }
  for (const auto& [key, value] : doc.items()) {
    if (key != "lines" && key != "cash" && key != "payments") Fail(key, "is not a receipt field");
  }
  CheckReceipt(receipt);
  return receipt;
}

int64_t Gross(const SaleLine& line) {
  return (line.quantity * line.price + 500) / 1000;
}

int64_t Total(const Receipt& receipt) {
  int64_t total = 0;
  for (const SaleLine& line : receipt.lines) total += Gross(line);
  return total;
}

std::vector<int64_t> TotalsByLetter(const Receipt& receipt) {
  std::vector<int64_t> totals(7, 0);
  for (const SaleLine& line : receipt.lines) totals[size_t(line.vat - 'A')] += Gross(line);
  return totals;
}

int64_t NonCash(const Receipt& receipt) {
  int64_t sum = 0;
  for (const Payment& p : receipt.payments) sum += p.amount;
  return sum;
}

}  // namespace paragon::tools
