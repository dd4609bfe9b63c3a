// A receipt: header, sale lines, deposits, single payment forms, cancel and plain end.
#include "vprinter/command_set.h"
#include "vprinter/errors.h"
#include "vprinter/fields.h"
#include "vprinter/receipt_money.h"

namespace vprinter {
namespace {

constexpr size_t kNameMax = 40;

}  // namespace

// The handlers below split the fields first, then check values and the receipt, and change the
// printer state last, so a refused request leaves an open receipt as it was.
Outcome BeginReceipt(Context& ctx, const Request& q) {
  const size_t n = q.params.size();
  if (n != 1 && n != 2) return Refuse(err::kParamCount);
  const long lines = q.params[0];
  const long extra = n == 2 ? q.params[1] : 0;
  // The limit depends on the form of the request: 60 lines pass with one parameter but are refused
  // when the second one, the count of extra header texts, is present.
  if (lines > (n == 2 ? 48 : 80)) return Refuse(err::kLineCount);
  if (extra > 3) return Refuse(err::kHeaderLines);
  FieldReader r(q.fields);
  Receipt receipt;
  // Zero sets no upper bound, since SaleLineCmd compares line numbers with this value only when it
  // is above zero.
  receipt.announced = int(lines);
  // Stopping at the end of the fields accepts fewer texts than declared; a surplus stays unread
  // and is refused by the check after the loop.
  for (long i = 0; i < extra && !r.AtEnd(); ++i) {
    auto text = r.Take('\r');
    if (!text || text->size() > 40) return Refuse(err::kHeaderLines);
    receipt.extraHeader.emplace_back(*text);
  }
  if (!r.AtEnd()) return Refuse(err::kParamCount);
  if (ctx.s.receipt) return Refuse(err::kData);
  ctx.s.receipt = std::move(receipt);
  return Ok();
}

// Adds one line to the open receipt and binds the goods name to its VAT letter in the goods
// database.
Outcome SaleLineCmd(Context& ctx, const Request& q) {
  if (q.params.size() != 2) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto name = r.Take('\r');
  auto quantity = r.Take('\r');
  auto letter = r.Take('/');
  auto price = r.Take('/');
  auto gross = r.Take('/');
  // The older generation's sale line ends with the gross value: it knows no discount field.
  std::optional<std::string_view> discount;
  // For the older generation a sixth field stays unread, so the AtEnd check refuses it; for the
  // newer one the discount may still be left out.
  if (!r.AtEnd() && ctx.s.generation == Generation::kNew) discount = r.Take('/');
  if (!name || !quantity || !letter || !price || !gross || !r.AtEnd()) {
    return Refuse(err::kParamCount);
  }

  if (!ctx.s.receipt) return Refuse(err::kNoTransaction);
  Receipt& receipt = *ctx.s.receipt;
  const long number = q.params[0];
  // With 5 lines announced, number 6 is refused; with 0 announced, any number from 1 up passes.
  if (number < 1 || (receipt.announced > 0 && number > receipt.announced)) {
    return Refuse(err::kLineCount);
  }
  if (name->empty() || name->size() > kNameMax) return Refuse(err::kName);
  auto qty = ParseDecimal(*quantity);
  if (!qty || qty->units == 0) return Refuse(err::kQuantity);
  // The order of the tests matters: the length is known before the character is read, and a
  // negative index is ruled out before it is used on the rate table.
  if (letter->size() != 1 || LetterIndex((*letter)[0]) < 0 ||
      !ctx.s.vat[size_t(LetterIndex((*letter)[0]))].Active()) {
    return Refuse(err::kVatLetter);
  }
  auto unitPrice = ParseDecimal(*price);
  if (!unitPrice || unitPrice->units == 0) return Refuse(err::kPrice);
  auto value = ParseDecimal(*gross);
  auto product = ProductHundredths(*qty, *unitPrice);
  // The stated gross must equal quantity times price in hundredths: 2 at 1.50 needs 3.00. A finer
  // fraction is refused before rounding could make it match.
  if (!value || !IsWholeHundredths(*value) || !product || RoundToHundredths(*value) != *product) {
    return Refuse(err::kGross);
  }
  const int kind = int(q.params[1]);
  // An absent discount counts as zero, which is the one amount that kind 0 accepts.
  int64_t amount = 0;
  if (discount) {
    auto d = ParseHundredths(*discount);
    if (!d) return Refuse(err::kDiscount);
    amount = *d;
  }
  if (kind == 0 && amount != 0) return Refuse(err::kDiscount);
  auto adjustment = Adjustment(kind, *product, amount);
  // A kind above 4 is reported as a discount error; a failed adjustment of a lower kind is
  // reported against the gross value.
  if (!adjustment) return Refuse(kind > 4 ? err::kDiscount : err::kGross);
  const std::string key(*name);
  auto held = ctx.s.goods.find(key);
  // A name stays with the letter it was first sold under, on later receipts too; the same name
  // under another letter is refused.
  if (held != ctx.s.goods.end() && held->second != (*letter)[0]) return Refuse(err::kGoodsVat);

  // Written only after the last check, so a refused line leaves no name in the database.
  ctx.s.goods[key] = (*letter)[0];
  SaleLine line;
  line.number = int(number);
  line.name = key;
  line.quantity = *qty;
  line.price = *unitPrice;
  line.letter = (*letter)[0];
  // The gross is kept before the discount, whose effect is held apart in the adjustment.
  line.gross = *product;
  line.discountKind = kind;
  line.adjustment = *adjustment;
  receipt.lines.push_back(std::move(line));
  return Ok();
}

Outcome DepositCmd(Context& ctx, const Request& q) {
  if (q.params.size() != 1) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto amount = TakeAmount(r);
  if (!amount || *amount == 0) return Refuse(err::kAmounts);
  std::vector<std::string> texts;
  // The closing texts come as a pair or not at all, so the code below may read texts[1] whenever
  // texts is not empty.
  if (!TakeClosingTexts(r, 2, 16, &texts) || texts.size() == 1) return Refuse(err::kParamCount);
  if (!texts.empty() && texts[0].size() > 4) return Refuse(err::kTexts);
  if (!ctx.s.receipt) return Refuse(err::kNoTransaction);
  Receipt& receipt = *ctx.s.receipt;
  const int op = int(q.params[0]);
  if (op == 7 || op == 11) {
    // A void takes back no more than was entered of its kind.
    int64_t entered = 0;
    for (const Deposit& d : receipt.deposits) {
      // A void's operation number is one above the operation it reverses, 7 for 6 and 11 for 10.
      // After 500 under 6 and 200 under 7, another 7 may take back at most 300.
      if (d.operation == op - 1) entered += d.amount;
      if (d.operation == op) entered -= d.amount;
    }
    if (*amount > entered) return Refuse(err::kDiscount);
  }
  Deposit d;
  d.operation = op;
  d.amount = *amount;
  if (!texts.empty()) {
    d.number = texts[0];
    d.quantity = texts[1];
  }
  receipt.deposits.push_back(std::move(d));
  return Ok();
}

Outcome PaymentFormCmd(Context& ctx, const Request& q) {
  if (q.params.size() != 2) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto amount = TakeAmount(r);
  auto name = r.Take('\r');
  // When the fields are also cut wrongly, an unreadable amount decides the error number, so a bad
  // amount gives the payment form error either way.
  if (!name || !r.AtEnd()) return Refuse(amount ? err::kParamCount : err::kPaymentForm);
  if (!amount) return Refuse(err::kPaymentForm);
  if (q.params[0] < 1 || q.params[0] > 2 || q.params[1] > 5) return Refuse(err::kData);
  if (name->size() > 15) return Refuse(err::kTexts);
  if (!ctx.s.receipt) return Refuse(err::kNoTransaction);
  // Forms gather here until the receipt ends; EndReceipt and both extended ends start their own
  // list from a copy of them.
  ctx.s.receipt->payments.push_back({int(q.params[1]), std::string(*name), *amount});
  return Ok();
}

// "$e": 0 cancels (also when no receipt is open, so a connect sequence can clear the line);
// 1 accepts with the cashier code, up to three extra lines, payment, total and a discount.
Outcome EndReceipt(Context& ctx, const Request& q) {
  const size_t n = q.params.size();
  if (n == 0) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  if (q.params[0] == 0) {
    if (n != 1) return Refuse(err::kParamCount);
    // The optional closing identification is checked before the cancel, so a malformed one leaves
    // the receipt open.
    if (int e = IdPairError(r)) return Refuse(e);
    if (ctx.s.receipt) CancelReceipt(ctx);
    return Ok();
  }
  if (q.params[0] != 1) return Refuse(err::kData);
  if (n != 2 && n != 4 && n != 6) return Refuse(err::kParamCount);
  auto code = r.Take('\r');
  if (!code) return Refuse(err::kParamCount);
  std::vector<std::string> lines;
  while (r.Count('\r') > 0) lines.emplace_back(*r.Take('\r'));
  auto payment = TakeAmount(r);
  auto total = TakeAmount(r);
  // Starts as zero, not empty, so a request without a discount passes the check further down and
  // only an unreadable one fails it.
  std::optional<int64_t> discount = 0;
  if (n == 6 && !r.AtEnd()) discount = TakeAmount(r);
  if (!r.AtEnd() || lines.size() > 3) return Refuse(err::kParamCount);

  if (!ctx.s.receipt) return Refuse(err::kEndNotOpen);
  if (code->size() > 3) return Refuse(err::kCodeOrLines);
  for (const std::string& l : lines) {
    if (l.size() > 40) return Refuse(err::kCodeOrLines);
  }
  if (!payment) return Refuse(err::kPayment);
  if (!total || !discount) return Refuse(err::kTotal);
  const Receipt& receipt = *ctx.s.receipt;
  if (receipt.lines.empty()) return Refuse(err::kLineCount);
  if (*total != receipt.SalesTotal()) return Refuse(err::kTotal);
  ReceiptEnd end;
  end.code = std::string(*code);
  // The third parameter can only shorten the list: with three lines sent and a value of 1 the
  // first is kept, while a value of 3 with two lines sent keeps both.
  if (n >= 4) lines.resize(std::min<size_t>(lines.size(), size_t(q.params[2])));
  end.lines = lines;
  end.total = *total;
  // The total compared above is the sales total before this adjustment; the kind is read only in
  // the six-parameter form, and otherwise is 0.
  auto adjustment = Adjustment(n == 6 ? int(q.params[4]) : 0, *total, *discount);
  if (!adjustment) return Refuse(err::kTotal);
  end.adjustment = *adjustment;
  end.deposits = receipt.DepositBalance();
  end.forms = receipt.payments;
  // A payment of 0 means the customer paid exactly.
  end.cash = *payment == 0 ? -1 : *payment;
  // Settling works on the finished end and comes before closing, so a payment that is refused
  // leaves the receipt open for another try.
  if (auto e = Settle(end, err::kPayment)) return Refuse(*e);
  CloseReceipt(ctx, end);
  return Ok();
}

}  // namespace vprinter
