/*
 * Turns a receipt's discount, deposits and payments into an amount due and change, then books the
 * result into the day. Settle has to succeed before CloseReceipt, because it replaces a negative
 * cash with a real amount and fills in the change that the booking subtracts. Closing and
 * cancelling both need an open receipt, and both use up a receipt number.
 */
#include "vprinter/receipt_money.h"

#include "vprinter/documents.h"
#include "vprinter/errors.h"

namespace vprinter {

std::optional<int64_t> Adjustment(int kind, int64_t value, int64_t amount) {
  int64_t delta = 0;
  switch (kind) {
    case 0:
      delta = 0;
      break;
    case 1:
      delta = -amount;
      break;
    case 2:
      delta = -PercentOf(value, amount);
      break;
    case 3:
      delta = amount;
      break;
    case 4:
      delta = PercentOf(value, amount);
      break;
    default:
      return std::nullopt;
  }
  if (value + delta < 0) return std::nullopt;
  return delta;
}

std::optional<int> Settle(ReceiptEnd& end, int shortfallError) {
  end.due = end.total + end.adjustment + end.deposits;
  int64_t forms = 0;
  for (const Payment& p : end.forms) forms += p.amount;
  int64_t cash = end.cash;
  // Unstated cash covers only what the other forms leave: due 1000 with forms 700 gives 300. Forms
  // of 1200 give cash 0, so the change of 200 is refused below.
  if (cash < 0) cash = forms >= end.due ? 0 : end.due - forms;
  const int64_t paid = cash + forms;
  if (paid < end.due) return shortfallError;
  end.change = paid - end.due;
  if (end.change > cash) return err::kPaymentForm;  // change is given in cash only
  end.cash = cash;
  return std::nullopt;
}

void CloseReceipt(Context& ctx, const ReceiptEnd& end) {
  PrinterState& s = ctx.s;
  const Receipt& r = *s.receipt;
  // A receipt discount is shared among the letters in proportion to their values.
  std::array<int64_t, kLetters> byLetter = r.ByLetter();
  const int64_t total = r.SalesTotal();
  int64_t left = end.adjustment;
  int last = -1;
  for (int i = 0; i < kLetters; ++i) {
    if (byLetter[size_t(i)] == 0) continue;
    last = i;
    // Division truncates, so -100 over 333, 333 and 334 gives -33 each; the last letter then takes
    // the remaining -1.
    const int64_t share = total == 0 ? 0 : end.adjustment * byLetter[size_t(i)] / total;
    byLetter[size_t(i)] += share;
    left -= share;
  }
  if (last >= 0) byLetter[size_t(last)] += left;
  for (int i = 0; i < kLetters; ++i) s.day.byLetter[size_t(i)] += byLetter[size_t(i)];
  s.day.receipts++;
  s.day.deposits += end.deposits;
  s.cash += end.cash - end.change;
  s.receiptNumber++;
  PrintReceipt(ctx, r, end, byLetter);
  // r refers into s.receipt, so the reset has to come after printing.
  s.receipt.reset();
}

void CancelReceipt(Context& ctx) {
  ctx.s.day.cancelled++;
  ctx.s.receiptNumber++;
  PrintCancelled(ctx, *ctx.s.receipt);
  ctx.s.receipt.reset();
}

}  // namespace vprinter
