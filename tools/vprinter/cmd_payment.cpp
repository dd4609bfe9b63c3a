// Extended receipt ends with payment forms and deposits ("$x", "$y") and card slips.
#include <cstdlib>

#include "vprinter/command_set.h"
#include "vprinter/documents.h"
#include "vprinter/errors.h"
#include "vprinter/fields.h"
#include "vprinter/mazovia.h"
#include "vprinter/receipt_money.h"

namespace vprinter {
namespace {

// Reads `count` amounts ended by '/'; false when one is missing or malformed.
bool TakeAmounts(FieldReader& r, size_t count, std::vector<int64_t>* out) {
  for (size_t i = 0; i < count; ++i) {
    auto a = TakeAmount(r);
    if (!a) return false;
    out->push_back(*a);
  }
  return true;
}

std::vector<std::string> TakeTexts(FieldReader& r, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.emplace_back(*r.Take('\r'));
  return out;
}

}  // namespace

// Old extended end: amount1 is the total; flag4 gives the cash handed over (amount2), flag5 a
// discount (amount3), flags 6-8 named payment forms (textA-C with amount4-6), flags 9 and 10
// deposits taken and returned (amount7, amount8).
Outcome OldExtendedEnd(Context& ctx, const Request& q) {
  if (q.params.size() != 11) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  if (r.Count('\r') < 9) return Refuse(err::kParamCount);
  const std::vector<std::string> texts = TakeTexts(r, 9);
  std::vector<int64_t> a;
  if (r.Count('/') != 9 || !TakeAmounts(r, 9, &a)) return Refuse(err::kAmounts);
  if (!r.AtEnd()) return Refuse(err::kParamCount);
  if (!ctx.s.receipt) return Refuse(err::kEndNotOpen);
  if (q.params[0] > 5) return Refuse(err::kCodeOrLines);
  const Receipt& receipt = *ctx.s.receipt;
  if (receipt.lines.empty()) return Refuse(err::kLineCount);
  if (a[0] != receipt.SalesTotal()) return Refuse(err::kTotal);
  auto flag = [&](int i) { return q.params[size_t(i) - 1] == 1; };
  ReceiptEnd end;
  end.code = texts[0];
  end.lines.assign(texts.begin() + 1, texts.begin() + 1 + q.params[0]);
  end.total = a[0];
  auto adjustment = Adjustment(flag(5) ? 1 : 0, a[0], a[2]);
  if (!adjustment) return Refuse(err::kTotal);
  end.adjustment = *adjustment;
  end.deposits = receipt.DepositBalance() + (flag(9) ? a[6] : 0) - (flag(10) ? a[7] : 0);
  end.forms = receipt.payments;
  for (int i = 0; i < 3; ++i) {
    if (flag(6 + i)) end.forms.push_back({i + 1, texts[size_t(6 + i)], a[size_t(3 + i)]});
  }
  end.cash = flag(4) ? a[1] : -1;
  if (auto e = Settle(end, err::kPayment)) return Refuse(*e);
  CloseReceipt(ctx, end);
  return Ok();
}

// New extended end: amount21 is the sales total, amount22 what is due after the discount and
// deposits, amount24 (flag11) the cash handed over, then the payment forms and deposit groups.
Outcome ExtendedEnd(Context& ctx, const Request& q) {
  if (q.params.size() < 11) return Refuse(err::kParamCount);
  const size_t lineCount = size_t(q.params[0]), kind = size_t(q.params[4]);
  const size_t groupP = size_t(q.params[5]), groupM = size_t(q.params[6]);
  const size_t forms = size_t(q.params[8]);
  if (q.params.size() != 11 + forms) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  // Identification texts and the code may each be left out; the counted groups may not.
  const size_t counted = lineCount + forms + 2 * groupP + 2 * groupM;
  const size_t crFields = r.Count('\r');
  if (crFields < counted || crFields > counted + 3) return Refuse(err::kParamCount);
  // Three: the cashier's short and long ids, then the code; fewer: the code alone, if any.
  std::vector<std::string> heads = TakeTexts(r, crFields - counted);
  const std::vector<std::string> lines = TakeTexts(r, lineCount);
  const std::vector<std::string> formNames = TakeTexts(r, forms);
  const std::vector<std::string> numbersP = TakeTexts(r, groupP);
  const std::vector<std::string> quantitiesP = TakeTexts(r, groupP);
  const std::vector<std::string> numbersM = TakeTexts(r, groupM);
  const std::vector<std::string> quantitiesM = TakeTexts(r, groupM);
  std::vector<int64_t> a;
  const size_t amounts = 5 + forms + groupP + groupM;
  if (r.Count('/') != amounts || !TakeAmounts(r, amounts, &a)) return Refuse(err::kAmounts);
  if (!r.AtEnd()) return Refuse(err::kParamCount);

  if (!ctx.s.receipt) return Refuse(err::kEndNotOpen);
  if (lineCount > 3 || kind > 4 || forms > 8) return Refuse(err::kData);
  for (const std::string& l : lines) {
    if (l.size() > 40) return Refuse(err::kCodeOrLines);
  }
  if (!heads.empty() && heads.back().size() > 3) return Refuse(err::kCodeOrLines);
  if (heads.size() == 3 && (heads[0].size() > 8 || heads[1].size() > 32)) {
    return Refuse(err::kTexts);
  }
  for (const auto* numbers : {&numbersP, &numbersM}) {
    for (const std::string& n : *numbers) {
      if (n.size() > 4) return Refuse(err::kTexts);
    }
  }
  const Receipt& receipt = *ctx.s.receipt;
  if (receipt.lines.empty()) return Refuse(err::kLineCount);
  const int64_t total = a[0], due = a[1], discount = a[2], cash = a[3], change = a[4 + forms];
  (void)change;
  if (total != receipt.SalesTotal()) return Refuse(err::kTotal);
  ReceiptEnd end;
  end.code = heads.empty() ? std::string() : heads.back();
  if (heads.size() == 3) {
    end.cashierId = heads[0];
    end.cashierName = heads[1];
  }
  end.lines = lines;
  end.total = total;
  auto adjustment = Adjustment(int(kind), total, discount);
  if (!adjustment) return Refuse(err::kTotal);
  end.adjustment = *adjustment;
  int64_t groups = 0;
  for (size_t i = 0; i < groupP; ++i) {
    groups += a[5 + forms + i];
    end.depositEntries.push_back({6, a[5 + forms + i], numbersP[i], quantitiesP[i]});
  }
  for (size_t i = 0; i < groupM; ++i) {
    groups -= a[5 + forms + groupP + i];
    end.depositEntries.push_back({10, a[5 + forms + groupP + i], numbersM[i], quantitiesM[i]});
  }
  end.deposits = receipt.DepositBalance() + groups;
  if (due != total + end.adjustment + end.deposits) return Refuse(err::kTotal);
  end.forms = receipt.payments;
  for (size_t i = 0; i < forms; ++i) {
    const long type = q.params[11 + i];
    if (type < 1 || type > 5) return Refuse(err::kPaymentForm);
    end.forms.push_back({int(type), formNames[i], a[4 + i]});
  }
  end.cash = q.params[10] == 1 ? cash : -1;
  if (auto e = Settle(end, err::kPaymentForm)) return Refuse(*e);
  CloseReceipt(ctx, end);
  return Ok();
}

// Card payment ("#g") and its reversal ("#h"): a slip with the card data.
Outcome CardCmd(Context& ctx, const Request& q) {
  static const size_t kMax[] = {2, 5, 12, 15, 8, 16, 20, 2, 2, 9};
  static const char* const kLabels[] = {"Kasa",         "Kasjer",         "Paragon", "Kontrahent",
                                        "Terminal",     "Karta",          "Numer",   "Ważna do (m)",
                                        "Ważna do (r)", "Kod autoryzacji"};
  if (q.params.size() != 2) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  if (r.Count('\r') != 10) return Refuse(err::kParamCount);
  const std::vector<std::string> texts = TakeTexts(r, 10);
  auto amount = TakeAmount(r);
  if (!r.AtEnd()) return Refuse(err::kParamCount);
  if (q.params[0] > 1 || q.params[1] > 2) return Refuse(err::kData);
  for (size_t i = 0; i < 10; ++i) {
    if (texts[i].size() > kMax[i]) return Refuse(err::kCardTexts + int(i));
  }
  const int month = texts[7].empty() ? 1 : std::atoi(texts[7].c_str());
  if (texts[7].find_first_not_of("0123456789") != std::string::npos || month < 1 || month > 12) {
    return Refuse(err::kCardTexts + 7);
  }
  if (texts[8].find_first_not_of("0123456789") != std::string::npos) {
    return Refuse(err::kCardTexts + 8);
  }
  if (!amount || *amount == 0) return Refuse(err::kCardAmount);
  Rows rows;
  for (size_t i = 0; i < 10; ++i) {
    if (!texts[i].empty()) rows.emplace_back(kLabels[i], MazoviaToUtf8(texts[i]));
  }
  rows.emplace_back("Kwota", FormatHundredths(*amount));
  PrintNonFiscal(ctx, q.code == "#g" ? "TRANSAKCJA KARTĄ" : "ZWROT NA KARTĘ", rows);
  return Ok();
}

}  // namespace vprinter
