#include "check.h"

#include "decimal.h"

namespace paragon::tools {

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ReceiptError(where + ": " + what);
}

PrinterText Convert(const std::string& text, size_t maxBytes, bool required,
                    const std::string& where) {
  PrinterText out;
  try {
    out = ToPrinter(text);
  } catch (const TextError& e) {
    Fail(where, e.what());
  }
  if (required && out.bytes.empty()) Fail(where, "is empty");
  if (out.bytes.size() > maxBytes) {
    Fail(where, "\"" + out.printed + "\" has " + std::to_string(out.bytes.size()) +
                    " characters on the printer, at most " + std::to_string(maxBytes) + " fit");
  }
  return out;
}

void CheckAmount(int64_t amount, int64_t most, const std::string& where) {
  if (amount > most) Fail(where, "must be at most " + FormatDecimal(most, 2));
}

}  // namespace

void CheckReceipt(Receipt& receipt) {
  if (receipt.lines.empty() || receipt.lines.size() > kMaxLines) {
    Fail("lines", "must be an array of 1 to " + std::to_string(kMaxLines) + " lines");
  }
  for (size_t i = 0; i < receipt.lines.size(); ++i) {
    SaleLine& line = receipt.lines[i];
    const std::string where = "lines[" + std::to_string(i) + "]";
    line.printed = Convert(line.name, kNameBytes, true, where + ".name");
    // Bounded before they are multiplied.
    if (line.quantity == 0 || line.quantity > kMaxQuantity) {
      Fail(where + ".quantity", "must be above 0 and at most 99999.999");
    }
    if (line.price == 0 || line.price > kMaxLineAmount) {
      Fail(where + ".price", "must be above 0 and at most " + FormatDecimal(kMaxLineAmount, 2));
    }
    const int64_t gross = Gross(line);
    if (gross == 0) Fail(where, "quantity x price rounds to 0.00");
    if (gross > kMaxLineAmount) {
      Fail(where, "quantity x price is " + FormatDecimal(gross, 2) + ", at most " +
                      FormatDecimal(kMaxLineAmount, 2) + " fit in a line");
    }
    if (line.vat < 'A' || line.vat > 'G') Fail(where + ".vat", "must be A to G");
  }
  const int64_t total = Total(receipt);
  CheckAmount(total, kMaxAmount, "lines (the total)");
  if (receipt.cash) CheckAmount(*receipt.cash, kMaxAmount, "cash");
  if (receipt.payments.size() > kMaxForms) {
    Fail("payments", "at most " + std::to_string(kMaxForms) + " payment forms");
  }
  for (size_t i = 0; i < receipt.payments.size(); ++i) {
    Payment& payment = receipt.payments[i];
    const std::string where = "payments[" + std::to_string(i) + "]";
    if (payment.form < 1 || payment.form > 5) Fail(where + ".form", "must be a number from 1 to 5");
    payment.printed = Convert(payment.name, kFormNameBytes, false, where + ".name");
    CheckAmount(payment.amount, kMaxAmount, where + ".amount");
  }
  // Caught here rather than by the printer, which would refuse only after the lines printed.
  const int64_t other = NonCash(receipt);
  if (other > total) Fail("payments", "more than the total; change comes only out of cash");
  if (receipt.cash && *receipt.cash + other < total) Fail("cash", "the payments fall short");
}

std::optional<PrinterFacts> FactsFromStatus(const nlohmann::ordered_json& fiscal) {
  if (!fiscal.is_object()) return std::nullopt;
  auto rates = fiscal.find("vat_rates");
  auto generation = fiscal.find("generation");
  if (rates == fiscal.end() || !rates->is_object() || generation == fiscal.end()) {
    return std::nullopt;
  }
  PrinterFacts facts;
  facts.newGeneration = *generation == "newer";
  for (const auto& [letter, rate] : rates->items()) {
    facts.rates.push_back(rate.is_string() ? rate.get<std::string>() : "");
  }
  return facts;
}

void CheckAgainstPrinter(const Receipt& receipt, const PrinterFacts& facts) {
  for (size_t i = 0; i < receipt.lines.size(); ++i) {
    const size_t letter = size_t(receipt.lines[i].vat - 'A');
    const std::string rate = letter < facts.rates.size() ? facts.rates[letter] : "";
    // A rate above 100.00 marks a letter switched off.
    const auto percent = ParseDecimal(rate, 2);
    if (!percent || *percent > 10000) {
      Fail("lines[" + std::to_string(i) + "].vat",
           std::string("the printer has no rate for ") + receipt.lines[i].vat);
    }
  }
  if (!receipt.payments.empty() && !facts.newGeneration) {
    Fail("payments", "this printer (the older generation) takes no payment forms");
  }
}

}  // namespace paragon::tools
