/*
 * Computes a receipt's money in whole hundredths, using integers throughout. Each sum builds on
 * the one before: Gross gives Value, the values add up to Total, the receipt's adjustment makes it
 * Sales, and deposits make it Due. The printing code and TotalsByLetter use these same functions,
 * so a change in rounding here reaches both.
 */
#include "receipt/receipt.h"

namespace paragon::tools {

int64_t Gross(const SaleLine& line) {
  // Thousandths times hundredths leaves three extra digits; adding 500 before the division rounds
  // them half up. 1.500 at 4.33 is 649500, then 650000, giving 650.
  return (line.quantity * line.price + 500) / 1000;
}

int64_t Change(const Adjustment& adjustment, int64_t value) {
  // The value is in hundredths of a percent, so 10000 is the whole: 10 % of 9.05 is (905 * 1000 +
  // 5000) / 10000 = 91.
  const auto percent = [&] { return (value * adjustment.value + 5000) / 10000; };
  switch (adjustment.kind) {
    case Adjustment::kAmountOff:
      return -adjustment.value;
    case Adjustment::kPercentOff:
      return -percent();
    case Adjustment::kAmountAdded:
      return adjustment.value;
    case Adjustment::kPercentAdded:
      return percent();
    case Adjustment::kNone:
      break;
  }
  return 0;
}

int64_t Value(const SaleLine& line) {
  const int64_t gross = Gross(line);
  return gross + Change(line.adjustment, gross);
}

int64_t Total(const Receipt& receipt) {
  int64_t total = 0;
  for (const SaleLine& line : receipt.lines) total += Value(line);
  return total;
}

int64_t Sales(const Receipt& receipt) {
  const int64_t total = Total(receipt);
  return total + Change(receipt.adjustment, total);
}

int64_t DepositBalance(const Receipt& receipt) {
  int64_t balance = 0;
  for (const Deposit& d : receipt.deposits) balance += d.returned ? -d.amount : d.amount;
  return balance;
}

int64_t Due(const Receipt& receipt) {
  return Sales(receipt) + DepositBalance(receipt);
}

int64_t NonCash(const Receipt& receipt) {
  int64_t sum = 0;
  for (const Payment& p : receipt.payments) sum += p.amount;
  return sum;
}

bool NeedsExtendedEnd(const Receipt& receipt) {
  return !receipt.payments.empty() || receipt.adjustment.kind != Adjustment::kNone ||
         !receipt.deposits.empty() || receipt.cashier || !receipt.code.given.empty() ||
         !receipt.footer.empty();
}

std::vector<int64_t> TotalsByLetter(const Receipt& receipt) {
  std::vector<int64_t> totals(7, 0);
  // The letter is the index, so vat must be 'A' to 'G'; anything else would write outside the
  // vector.
  for (const SaleLine& line : receipt.lines) totals[size_t(line.vat - 'A')] += Value(line);
  const int64_t total = Total(receipt);
  const int64_t change = Change(receipt.adjustment, total);
  // What the truncated shares leave undistributed. With totals 100 and 200 and a change of -10,
  // the shares are -3 and -6, and the remaining -1 goes to the second, giving 97 and 193.
  int64_t left = change;
  size_t last = totals.size();
  for (size_t i = 0; i < totals.size(); ++i) {
    if (totals[i] == 0) continue;
    const int64_t share = total == 0 ? 0 : change * totals[i] / total;
    totals[i] += share;
    left -= share;
    last = i;
  }
  if (last < totals.size()) totals[last] += left;
  return totals;
}

nlohmann::ordered_json PrintedTexts(const Receipt& receipt) {
  using Out = nlohmann::ordered_json;
  // These two arrays are present even when empty, unlike the fields added below.
  Out names = {{"lines", Out::array()}, {"payments", Out::array()}};
  for (const SaleLine& line : receipt.lines) names["lines"].push_back(line.printed.printed);
  for (const Payment& p : receipt.payments) names["payments"].push_back(p.printed.printed);
  // The end's texts only where the receipt has them.
  for (const ReceiptText& line : receipt.footer) names["footer"].push_back(line.printed.printed);
  if (receipt.cashier) {
    names["cashier"] = {{"number", receipt.cashier->first.printed.printed},
                        {"name", receipt.cashier->second.printed.printed}};
  }
  for (const Deposit& d : receipt.deposits) {
    names["deposits"].push_back(
        {{"number", d.number.printed.printed}, {"quantity", d.quantity.printed.printed}});
  }
  if (!receipt.code.given.empty()) names["code"] = receipt.code.printed.printed;
  return names;
}

}  // namespace paragon::tools
