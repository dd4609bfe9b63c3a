/*
 * Turns a checked receipt into printer commands sent in a fixed order: the header, the sale lines,
 * then one of two closing commands. PrintReceipt drives the sequence and leaves it at the first
 * failure or stop request, cancelling a receipt that was already opened. The helpers format
 * amounts into local strings and hand the library bare pointers to them, so those strings must
 * stay alive and unmoved until the command returns.
 */
#include "receipt/print.h"

#include <vector>

#include "receipt/decimal.h"

namespace paragon::tools {

namespace {

// Keeps only a pointer into the text, so the caller must pass a named string that outlives the
// result; a temporary would leave the pointer dangling.
AmountArg Amount(const std::string& text) {
  return {nullptr, text.c_str()};
}

ResultCode PrintLine(const SaleLine& line, size_t index, bool newGeneration) {
  const std::string quantity = FormatDecimal(line.quantity, 3);
  const std::string price = FormatDecimal(line.price, 2);
  const std::string gross = FormatDecimal(Gross(line), 2);
  const std::string discount = FormatDecimal(line.adjustment.value, 2);
  SaleLineArgs args{};
  args.lineNo = uint8_t(index + 1);
  args.discountKind = line.adjustment.kind;
  args.discount = Amount(discount);
  args.name = line.printed.bytes.c_str();
  args.quantity = Amount(quantity);
  args.vatLetter = line.vat;
  args.price = Amount(price);
  args.gross = Amount(gross);
  // Both generations get the same filled structure; only the function called differs.
  return newGeneration ? LBTRSLN(&args) : O_LBTRSLN(&args);
}

// Cash alone: the short end, where a payment of 0 means paid exactly.
ResultCode EndInCash(const Receipt& receipt) {
  const std::string payment = FormatDecimal(receipt.cash.value_or(0), 2);
  // NeedsExtendedEnd has already ruled out a receipt adjustment and deposits, so the total here
  // equals the amount due.
  const std::string total = FormatDecimal(Total(receipt), 2);
  ExitShortArgs args{};
  args.accept = 1;
  args.code = "";
  args.payment = Amount(payment);
  args.total = Amount(total);
  return LBTREXIT_A(&args);
}

// The deposits of one kind (taken or returned) as the extended end's counted group.
struct DepositGroup {
  // The vectors run in parallel: entry i of each belongs to the same deposit. Copying the struct
  // would leave the copied pointers aimed at the source's texts, so it is built where it is used.
  std::vector<const char*> numbers;
  std::vector<std::string> quantityTexts, amountTexts;
  std::vector<AmountArg> quantities, amounts;

  DepositGroup(const Receipt& receipt, bool returned) {
    for (const Deposit& d : receipt.deposits) {
      if (d.returned != returned) continue;
      // This pointer goes into the receipt itself, which does not change during printing, so it
      // can be taken at once.
      numbers.push_back(d.number.printed.bytes.c_str());
      quantityTexts.push_back(d.quantity.printed.bytes);
      amountTexts.push_back(FormatDecimal(d.amount, 2));
    }
    // Pointers into the texts, taken once the texts no longer move.
    for (size_t i = 0; i < numbers.size(); ++i) {
      // A short string may keep its characters inside the string object, so a growing vector would
      // move them and spoil pointers taken in the first loop.
      quantities.push_back(Amount(quantityTexts[i]));
      amounts.push_back(Amount(amountTexts[i]));
    }
  }
  uint8_t Count() const { return uint8_t(numbers.size()); }
};

// Payment forms, or anything of the end besides cash: the extended end, with the cash handed over
// beside the forms.
ResultCode ExtendedEnd(const Receipt& receipt) {
  const std::string totalText = FormatDecimal(Total(receipt), 2);
  const int64_t due = Due(receipt);
  const std::string dueText = FormatDecimal(due, 2);
  const std::string discount = FormatDecimal(receipt.adjustment.value, 2);
  // With no cash given, cash covers what the payment forms leave: 16.50 due with 5.00 by card
  // gives 11.50. Forms that exceed the amount due give 0, not a negative amount.
  const std::string cash =
      FormatDecimal(receipt.cash.value_or(std::max<int64_t>(0, due - NonCash(receipt))), 2);
  std::vector<uint8_t> types;
  std::vector<const char*> names;
  std::vector<std::string> amountTexts;
  for (size_t i = 0; i < receipt.payments.size(); ++i) {
    types.push_back(uint8_t(receipt.payments[i].form));
    names.push_back(receipt.payments[i].printed.bytes.c_str());
    amountTexts.push_back(FormatDecimal(receipt.payments[i].amount, 2));
  }
  // Filled only after amountTexts is complete, since its entries point into those strings.
  std::vector<AmountArg> amounts;
  for (const std::string& a : amountTexts) amounts.push_back(Amount(a));
  std::vector<const char*> footer;
  for (const ReceiptText& line : receipt.footer) footer.push_back(line.printed.bytes.c_str());
  // Both groups own texts that args points into, so they must live until LBTRXEND1 returns.
  const DepositGroup taken(receipt, false), returned(receipt, true);
  XEnd1Args args{};
  args.lineCount = uint8_t(footer.size());
  args.param3 = 1;
  args.discountKind = receipt.adjustment.kind;
  args.depositPCount = taken.Count();
  args.depositMCount = returned.Count();
  args.formCount = uint8_t(types.size());
  args.flag11 = 1;  // amount24 carries the cash
  args.formTypes = types.data();
  // Both ids or neither: the printer tells them apart only by their place.
  if (receipt.cashier) {
    args.shortId = receipt.cashier->first.printed.bytes.c_str();
    args.longId = receipt.cashier->second.printed.bytes.c_str();
  }
  args.code = receipt.code.printed.bytes.c_str();
  args.lines = footer.data();
  args.formNames = names.data();
  args.depositPNumbers = taken.numbers.data();
  args.depositPQuantities = taken.quantities.data();
  args.depositMNumbers = returned.numbers.data();
  args.depositMQuantities = returned.quantities.data();
  args.amount21 = Amount(totalText);  // the sales total, after the lines' discounts
  args.amount22 = Amount(dueText);    // with the receipt's discount and the deposits
  args.discount = Amount(discount);
  args.amount24 = Amount(cash);
  args.formAmounts = amounts.data();
  args.depositPAmounts = taken.amounts.data();
  args.depositMAmounts = returned.amounts.data();
  return LBTRXEND1(&args);
}

}  // namespace

PrintOutcome PrintReceipt(const Receipt& receipt, const PrinterFacts& printer,
                          const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(); };
  // Nothing has been sent yet, so there is nothing to cancel and cancelTried stays false.
  if (stopped()) return {PARAGON_OK, true, "before the receipt was opened"};
  // The header announces the number of lines, so the loop below has to send exactly that many. If
  // it fails, the function returns without trying a cancel.
  if (ResultCode r = LBTRSHDR(int32_t(receipt.lines.size())); r != PARAGON_OK) {
    return {r, false, "opening the receipt", GetDeviceError()};
  }
  PrintOutcome outcome;
  for (size_t i = 0; i < receipt.lines.size() && outcome.result == PARAGON_OK; ++i) {
    if (stopped()) {
      outcome = {PARAGON_OK, true, "after line " + std::to_string(i)};
      break;
    }
    outcome = {PrintLine(receipt.lines[i], i, printer.newGeneration), false,
               "line " + std::to_string(i + 1)};
  }
  // Catches a stop that arrived while the last line was printing. The interrupted test keeps the
  // step already recorded by the loop. Past this point the flag is not read again.
  if (outcome.result == PARAGON_OK && !outcome.interrupted && stopped()) {
    outcome = {PARAGON_OK, true, "before the end"};
  }
  if (outcome.result == PARAGON_OK && !outcome.interrupted) {
    const ResultCode r = NeedsExtendedEnd(receipt) ? ExtendedEnd(receipt) : EndInCash(receipt);
    outcome = {r, false, "ending the receipt"};
  }
  // Success returns a fresh outcome, so the step text left by the closing command does not reach
  // the caller.
  if (outcome.result == PARAGON_OK && !outcome.interrupted) return {};
  outcome.deviceError = GetDeviceError();  // before the cancel's exchange clears it
  outcome.cancelTried = true;
  // The cancel's result goes into its own field, so the first failure, or PARAGON_OK after a stop,
  // stays in result.
  outcome.cancelResult = LBTREXITCAN(nullptr, nullptr);
  outcome.cancelDeviceError = GetDeviceError();
  return outcome;
}

}  // namespace paragon::tools
