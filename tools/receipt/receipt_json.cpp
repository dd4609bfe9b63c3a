/*
 * Builds a Receipt from JSON, refusing the input at the first thing that does not fit.
 * ParseReceipt handles the text and passes the document to ReceiptFromJson, which reads the lines,
 * cash and payments, then the fields of the end, and finally runs CheckReceipt over the finished
 * receipt. The readers carry a path such as "lines[0].price" down with them, so that an error
 * names the exact field.
 */
#include "receipt/receipt_json.h"

#include <algorithm>

#include "receipt/check.h"
#include "receipt/decimal.h"
#include "receipt/engine_error.h"

namespace paragon::tools {

namespace {

using Json = nlohmann::json;

// Callers go on to use the value they have just tested, so this must never return; it relies on
// Invalid leaving by other means.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  Invalid(where, what);
}

// The reference points into the caller's document and is valid only as long as that is. An empty
// `where` means the top level, where the path is the key alone, without a leading dot.
const Json& Field(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) Fail(where.empty() ? key : where + "." + key, "is missing");
  return *it;
}

std::string Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Fail(where, "must be a string");
  return value.get<std::string>();
}

// `decimals` sets the unit of the result as well as the limit on digits: "12.50" with 2 gives
// 1250, and "2" with 3 gives 2000. A JSON number is refused even when it is whole.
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

// {"amount": "1.50"} or {"percent": "10"}, under "discount" or "markup"; nothing when neither
// field is there, and both are refused. `prefix` names the object: "lines[0]." or "".
Adjustment AdjustmentIn(const Json& object, const std::string& prefix) {
  const bool discount = object.contains("discount"), markup = object.contains("markup");
  if (!discount && !markup) return {};
  const std::string key = discount ? "discount" : "markup";
  // Reported under markup because `key` has already settled on discount when both are there.
  if (discount && markup) Fail(prefix + "markup", "a discount or a mark-up, not both");
  const Json& value = object[key];
  const std::string at = prefix + key;
  // Exactly one member is allowed, and it must be one of the two, so amount and percent together,
  // or an extra field, fail here without a call to OnlyKnown.
  if (!value.is_object() || value.size() != 1 ||
      (!value.contains("amount") && !value.contains("percent"))) {
    Fail(at, "must be {\"amount\": \"...\"} or {\"percent\": \"...\"}");
  }
  const bool percent = value.contains("percent");
  Adjustment out;
  if (discount) {
    out.kind = percent ? Adjustment::kPercentOff : Adjustment::kAmountOff;
  } else {
    out.kind = percent ? Adjustment::kPercentAdded : Adjustment::kAmountAdded;
  }
  // Both forms are read with two decimals, which gives the hundredths that Change expects: "10"
  // percent becomes 1000.
  out.value = percent ? Decimal(value["percent"], 2, at + ".percent")
                      : Decimal(value["amount"], 2, at + ".amount");
  return out;
}

// Fills only the given text; the printer's form stays empty until CheckReceipt. A missing field
// and an empty string give the same result.
ReceiptText OptionalText(const Json& object, const char* key, const std::string& where) {
  if (!object.contains(key)) return {};
  return {Text(object[key], where + "." + key), {}};
}

Deposit DepositEntry(const Json& deposit, const std::string& where) {
  if (!deposit.is_object()) Fail(where, "must be an object");
  Deposit out;
  out.amount = Decimal(Field(deposit, "amount", where), 2, where + ".amount");
  out.number = OptionalText(deposit, "number", where);
  out.quantity = OptionalText(deposit, "quantity", where);
  // Without this field the deposit counts as taken, the default in Deposit.
  if (deposit.contains("returned")) {
    if (!deposit["returned"].is_boolean()) Fail(where + ".returned", "must be true or false");
    out.returned = deposit["returned"].get<bool>();
  }
  OnlyKnown(deposit, {"amount", "number", "quantity", "returned"}, where);
  return out;
}

// The fields that describe the receipt's end besides its payments.
void EndFields(const Json& doc, Receipt& receipt) {
  receipt.adjustment = AdjustmentIn(doc, "");
  if (doc.contains("deposits")) {
    const Json& deposits = doc["deposits"];
    if (!deposits.is_array()) Fail("deposits", "must be an array");
    for (size_t i = 0; i < deposits.size(); ++i) {
      receipt.deposits.push_back(DepositEntry(deposits[i], "deposits[" + std::to_string(i) + "]"));
    }
  }
  if (doc.contains("cashier")) {
    const Json& cashier = doc["cashier"];
    // At least one of the two must be there, so an empty object is refused. The one left out
    // becomes an empty text, and the pair is set as a whole.
    if (!cashier.is_object() || (!cashier.contains("number") && !cashier.contains("name"))) {
      Fail("cashier", "must be {\"number\": \"...\", \"name\": \"...\"} (either may be left out)");
    }
    OnlyKnown(cashier, {"number", "name"}, "cashier");
    receipt.cashier = {OptionalText(cashier, "number", "cashier"),
                       OptionalText(cashier, "name", "cashier")};
  }
  if (doc.contains("code")) receipt.code.given = Text(doc["code"], "code");
  if (doc.contains("footer")) {
    const Json& footer = doc["footer"];
    if (!footer.is_array()) Fail("footer", "must be an array of texts");
    for (size_t i = 0; i < footer.size(); ++i) {
      receipt.footer.push_back({Text(footer[i], "footer[" + std::to_string(i) + "]"), {}});
    }
  }
}

SaleLine Line(const Json& line, const std::string& where) {
  if (!line.is_object()) Fail(where, "must be an object");
  SaleLine out;
  out.name = Text(Field(line, "name", where), where + ".name");
  // Quantities take three decimals and prices two, matching the division by 1000 in Gross.
  out.quantity = Decimal(Field(line, "quantity", where), 3, where + ".quantity");
  out.price = Decimal(Field(line, "price", where), 2, where + ".price");
  const std::string vat = Text(Field(line, "vat", where), where + ".vat");
  // The size is tested first so that vat[0] is read only from a string of one byte. Lower-case
  // letters are refused. TotalsByLetter indexes by this letter and depends on the range.
  if (vat.size() != 1 || vat[0] < 'A' || vat[0] > 'G') Fail(where + ".vat", "must be A to G");
  out.vat = vat[0];
  out.adjustment = AdjustmentIn(line, where + ".");
  // Runs after the fields are read, so a misspelt required field is reported as missing, while a
  // misspelt optional one is caught here.
  OnlyKnown(line, {"name", "quantity", "price", "vat", "discount", "markup"}, where);
  return out;
}

Payment PaymentForm(const Json& payment, const std::string& where) {
  if (!payment.is_object()) Fail(where, "must be an object");
  const Json& form = Field(payment, "form", where);
  // The type is tested before the value is read, so a string or a fraction gives this message and
  // not an exception from the JSON library.
  if (!form.is_number_integer() || form.get<int>() < 1 || form.get<int>() > 5) {
    Fail(where + ".form", "must be a number from 1 to 5");
  }
  Payment out{
      form.get<int>(), "", {}, Decimal(Field(payment, "amount", where), 2, where + ".amount")};
  // The name may be left out, and then stays empty.
  if (payment.contains("name")) out.name = Text(payment["name"], where + ".name");
  OnlyKnown(payment, {"form", "name", "amount"}, where);
  return out;
}

}  // namespace

Receipt ParseReceipt(std::string_view json) {
  // The last argument turns exceptions off: a syntax error yields a discarded value, which the
  // next line turns into the tool's own error.
  const Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded()) Invalid("", "not valid JSON");
  return ReceiptFromJson(doc);
}

Receipt ReceiptFromJson(const nlohmann::json& doc) {
  if (!doc.is_object()) Invalid("receipt", "must be a JSON object");
  Receipt receipt;
  const Json& lines = Field(doc, "lines", "");
  if (!lines.is_array()) Fail("lines", "must be an array of sale lines");
  for (size_t i = 0; i < lines.size(); ++i) {
    receipt.lines.push_back(Line(lines[i], "lines[" + std::to_string(i) + "]"));
  }
  // Left unset when the field is absent, which is different from "0": the extended end then works
  // out the cash from what the payment forms do not cover.
  if (doc.contains("cash")) receipt.cash = Decimal(doc["cash"], 2, "cash");
  if (doc.contains("payments")) {
    const Json& payments = doc["payments"];
    if (!payments.is_array()) Fail("payments", "must be an array");
    for (size_t i = 0; i < payments.size(); ++i) {
      receipt.payments.push_back(PaymentForm(payments[i], "payments[" + std::to_string(i) + "]"));
    }
  }
  EndFields(doc, receipt);
  // Any new top-level field must be added here too, or receipts using it are refused. OnlyKnown is
  // not used because it would put a dot before the key.
  static const std::initializer_list<std::string_view> kFields = {
      "lines", "cash", "payments", "discount", "markup", "deposits", "cashier", "code", "footer"};
  for (const auto& [key, value] : doc.items()) {
    if (std::find(kFields.begin(), kFields.end(), key) == kFields.end()) {
      Fail(key, "is not a receipt field");
    }
  }
  // Comes last because it needs the whole receipt; it also prepares the printer's form of the
  // texts, which printing and PrintedTexts read.
  CheckReceipt(receipt);
  return receipt;
}

}  // namespace paragon::tools
