/*
 * Decides whether a receipt was printed by setting two readings of the printer side by side.
 * ReadPrinter turns the status answer's decimal texts into whole hundredths, so that Compare can
 * subtract and match them exactly. Compare asks the printer nothing: its caller keeps the earlier
 * counter and totals and hands them in with the new reading.
 */
#include "settlement.h"

#include "decimal.h"
#include "outcome.h"
#include "status.h"

namespace paragon::agent {

namespace {

// A list that ends early counts as zero for its missing letters, so lists of different lengths can
// be compared.
int64_t At(const std::vector<int64_t>& values, size_t i) {
  return i < values.size() ? values[i] : 0;
}

std::string Amounts(const std::vector<int64_t>& byLetter) {
  std::string text;
  for (size_t i = 0; i < byLetter.size(); ++i) {
    if (byLetter[i] == 0) continue;
    text += std::string(text.empty() ? "" : ", ") + char('A' + i) + " " +
            tools::FormatDecimal(byLetter[i], 2);
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace

PrinterReading ReadPrinter() {
  const tools::FiscalStatus status = tools::ReadFiscalStatus();
  PrinterReading r;
  r.counter = status.lastReceipt;
  r.receiptOpen = status.bytes[1] != 0;
  for (const std::string& amount : status.totals) {
    const auto units = tools::ParseDecimal(amount, 2);
    if (!units)
      throw tools::Failure("the status request's day total \"" + amount + "\" is no amount");
    r.totals.push_back(*units);
  }
  r.facts.rates = status.rates;
  r.facts.newGeneration = status.newGeneration;
  return r;
}

Settlement Compare(int64_t counterBefore, const std::vector<int64_t>& totalsBefore,
                   const PrinterReading& now, const std::vector<int64_t>& receipt) {
  const int64_t receipts = now.counter - counterBefore;
  if (receipts == 0) return {Verdict::kNotPrinted, "the printer's receipt counter did not move"};
  const size_t letters = std::max({totalsBefore.size(), now.totals.size(), receipt.size()});
  std::vector<int64_t> moved(letters);
  bool unchanged = true, same = true;
  for (size_t i = 0; i < letters; ++i) {
    // Before {1000, 500}, now {1000, 730} and a receipt of {0, 230}: moved is {0, 230}, so `same`
    // holds and `unchanged` does not.
    moved[i] = At(now.totals, i) - At(totalsBefore, i);
    unchanged = unchanged && moved[i] == 0;
    same = same && moved[i] == At(receipt, i);
  }
  // Tested before the cancelled case, because a receipt with all totals zero fits both and counts
  // as printed.
  if (receipts == 1 && same) return {Verdict::kPrinted, "the printer booked it"};
  if (receipts == 1 && unchanged) {
    return {Verdict::kNotPrinted, "the receipt was cancelled at the printer"};
  }
  // A counter that went back, or on by more than one, ends here too, even when the totals match.
  return {Verdict::kUnknown, "the receipt counter went from " + std::to_string(counterBefore) +
                                 " to " + std::to_string(now.counter) +
                                 " and the day's totals by " + Amounts(moved) +
                                 "; this receipt is " + Amounts(receipt)};
}

}  // namespace paragon::agent
