/*
 * Checks a receipt against the printer's limits and fills in the printed form of its texts on the
 * way. CheckReceipt goes from the lines through the total, adjustment, deposits and closing texts
 * to the payments, later stages relying on bounds that earlier ones have proved. FactsFromStatus
 * turns a status object into the facts that CheckAgainstPrinter holds a receipt to. The first
 * problem found ends the check through Fail, which names the field by its path.
 */
#include "receipt/check.h"

#include "receipt/decimal.h"
#include "receipt/engine_error.h"
#include "receipt/status.h"

namespace paragon::tools {

namespace {

// Callers go on as if a bad value cannot get past this, so Invalid must throw and not return.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  Invalid(where, what);
}

PrinterText Convert(const std::string& text, size_t maxBytes, bool required,
                    const std::string& where) {
  PrinterText out;
  try {
    out = ToPrinter(text);
  } catch (const TextError& e) {
    Fail(where, e.what());
  }
  // Both tests look at the converted bytes, since the limit is the printer's and the text as given
  // may differ in length.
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

// Starts from the text as given, so checking a receipt twice does not convert a converted text
// again. An empty text is allowed.
ReceiptText Converted(const ReceiptText& text, size_t maxBytes, const std::string& where) {
  return {text.given, Convert(text.given, maxBytes, false, where)};
}

// The adjustment's own value within the printer's digits, then the value it leaves above 0 and
// at most `most`. `where` is the line's or "" for the receipt.
void CheckAdjustment(const Adjustment& a, int64_t value, int64_t most, const std::string& where) {
  if (a.kind == Adjustment::kNone) return;
  const bool off = a.kind == Adjustment::kAmountOff || a.kind == Adjustment::kPercentOff;
  const bool percent = a.kind == Adjustment::kPercentOff || a.kind == Adjustment::kPercentAdded;
  const std::string field = (where.empty() ? "" : where + ".") + (off ? "discount" : "markup");
  const std::string at = field + (percent ? ".percent" : ".amount");
  const int64_t mostOwn = percent ? kMaxPercent : most;
  if (a.value == 0 || a.value > mostOwn) {
    Fail(at, "must be above 0 and at most " + FormatDecimal(mostOwn, 2));
  }
  // Change is negative for a discount: 5.00 off a value of 5.00 gives 500 - 500 = 0, refused
  // because nothing is left, while 4.99 off leaves 1 and passes.
  const int64_t after = value + Change(a, value);
  if (after <= 0) Fail(field, "leaves nothing of " + FormatDecimal(value, 2));
  if (after > most) {
    Fail(field,
         "makes " + FormatDecimal(after, 2) + ", at most " + FormatDecimal(most, 2) + " fit");
  }
}

// Call it only once the lines and their total are bounded, because the adjustment is worked out
// from Total.
void CheckEnd(Receipt& receipt) {
  CheckAdjustment(receipt.adjustment, Total(receipt), kMaxAmount, "");
  if (receipt.deposits.size() > kMaxDeposits) {
    Fail("deposits", "at most " + std::to_string(kMaxDeposits) + " deposits");
  }
  for (size_t i = 0; i < receipt.deposits.size(); ++i) {
    Deposit& deposit = receipt.deposits[i];
    const std::string where = "deposits[" + std::to_string(i) + "]";
    // Each amount is bounded, and the number of deposits capped above, before Due adds them up.
    if (deposit.amount == 0 || deposit.amount > kMaxAmount) {
      Fail(where + ".amount", "must be above 0 and at most " + FormatDecimal(kMaxAmount, 2));
    }
    deposit.number = Converted(deposit.number, kDepositNumberBytes, where + ".number");
    deposit.quantity = Converted(deposit.quantity, kDepositQuantityBytes, where + ".quantity");
  }
  // Deposits can lower the amount due as well as raise it, so both ends are tested; exactly 0 is
  // allowed.
  const int64_t due = Due(receipt);
  if (due < 0) Fail("deposits", "more is paid back than the receipt's sales");
  if (due > kMaxAmount) {
    Fail("deposits", "with them " + FormatDecimal(due, 2) + " is due, at most " +
                         FormatDecimal(kMaxAmount, 2) + " fit");
  }
  if (receipt.cashier) {
    receipt.cashier->first =
        Converted(receipt.cashier->first, kCashierNumberBytes, "cashier.number");
    receipt.cashier->second = Converted(receipt.cashier->second, kCashierNameBytes, "cashier.name");
  }
  receipt.code = Converted(receipt.code, kCodeBytes, "code");
  if (receipt.footer.size() > kMaxFooterLines) {
    Fail("footer", "at most " + std::to_string(kMaxFooterLines) + " lines");
  }
  for (size_t i = 0; i < receipt.footer.size(); ++i) {
    receipt.footer[i] =
        Converted(receipt.footer[i], kNameBytes, "footer[" + std::to_string(i) + "]");
  }
}

}  // namespace

// Changes the receipt by storing the printed form of its texts, so it must run before anything
// reads those. When it throws, the texts reached by then are already converted.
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
    // A tiny quantity of a cheap article can come to nothing: 0.001 x 1.00 is 0.001, which is 0.00
    // in hundredths.
    if (gross == 0) Fail(where, "quantity x price rounds to 0.00");
    // Tested before the adjustment, so a discount cannot bring an oversized line back under the
    // limit.
    if (gross > kMaxLineAmount) {
      Fail(where, "quantity x price is " + FormatDecimal(gross, 2) + ", at most " +
                      FormatDecimal(kMaxLineAmount, 2) + " fit in a line");
    }
    if (line.vat < 'A' || line.vat > 'G') Fail(where + ".vat", "must be A to G");
    CheckAdjustment(line.adjustment, gross, kMaxLineAmount, where);
  }
  // Lines that each fit can still exceed the limit together.
  if (const int64_t total = Total(receipt); total > kMaxAmount) {
    Fail("lines", "the total is " + FormatDecimal(total, 2) + ", at most " +
                      FormatDecimal(kMaxAmount, 2) + " fit");
  }
  CheckEnd(receipt);
  const int64_t due = Due(receipt);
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
  // With 26.97 due, 16.97 in other forms and 10.00 in cash add up to 2697 and pass; 50.00 in cash
  // passes too and gives change, but 27.00 in other forms fails. The shortfall is tested only when
  // a cash amount is given.
  if (other > due) Fail("payments", "more than is due; change comes only out of cash");
  if (receipt.cash && *receipt.cash + other < due) Fail("cash", "the payments fall short");
}

std::optional<PrinterFacts> FactsFromStatus(const nlohmann::ordered_json& fiscal) {
  if (!fiscal.is_object()) return std::nullopt;
  auto rates = fiscal.find("vat_rates");
  auto generation = fiscal.find("generation");
  if (rates == fiscal.end() || !rates->is_object() || generation == fiscal.end()) {
    return std::nullopt;
  }
  PrinterFacts facts;
  // Any value but "newer" counts as the older generation, the one with more restrictions.
  facts.newGeneration = *generation == "newer";
  // Rates are stored by position and the letter is not read, so the entries must come in order
  // from A. One that is not a string still takes its place, or every later letter would shift.
  for (const auto& [letter, rate] : rates->items()) {
    facts.rates.push_back(rate.is_string() ? rate.get<std::string>() : "");
  }
  return facts;
}

void CheckAgainstPrinter(const Receipt& receipt, const PrinterFacts& facts) {
  for (size_t i = 0; i < receipt.lines.size(); ++i) {
    // A gives 0 and G gives 6. A letter below A would wrap to a huge index and fail the size test
    // before it is used.
    const size_t letter = size_t(receipt.lines[i].vat - 'A');
    if (letter >= facts.rates.size() || !RateDefined(facts.rates[letter])) {
      Fail("lines[" + std::to_string(i) + "].vat",
           std::string("the printer has no rate for ") + receipt.lines[i].vat);
    }
  }
  if (facts.newGeneration) return;
  // The older generation's sale line has no discount field, and it lacks the extended end.
  for (size_t i = 0; i < receipt.lines.size(); ++i) {
    const Adjustment::Kind kind = receipt.lines[i].adjustment.kind;
    if (kind == Adjustment::kNone) continue;
    const bool off = kind == Adjustment::kAmountOff || kind == Adjustment::kPercentOff;
    Fail("lines[" + std::to_string(i) + "]." + (off ? "discount" : "markup"),
         "this printer (the older generation) takes no discount or mark-up on a line");
  }
  // The first field present in this order is the one reported. Cash is not listed, so the older
  // generation still takes a plain cash receipt.
  const std::pair<bool, const char*> endFields[] = {
      {!receipt.payments.empty(), "payments"},
      {receipt.adjustment.kind == Adjustment::kAmountOff ||
           receipt.adjustment.kind == Adjustment::kPercentOff,
       "discount"},
      {receipt.adjustment.kind == Adjustment::kAmountAdded ||
           receipt.adjustment.kind == Adjustment::kPercentAdded,
       "markup"},
      {!receipt.deposits.empty(), "deposits"},
      {receipt.cashier.has_value(), "cashier"},
      {!receipt.code.given.empty(), "code"},
      {!receipt.footer.empty(), "footer"}};
  for (const auto& [present, field] : endFields) {
    if (present) {
      Fail(field, "this printer (the older generation) lacks the extended end that carries it");
    }
  }
}

}  // namespace paragon::tools
