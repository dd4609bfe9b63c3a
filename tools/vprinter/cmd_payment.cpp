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

namespace {

// A new extended end's fields as the frame carries them, before any rule of the receipt.
struct ExtendedEndFields {
  int refusal = 0;  // the error number when the frame itself is malformed
  size_t kind = 0;  // of the discount or surcharge
  std::vector<std::string> heads;  // the cashier's short and long ids and the code, or fewer
  std::vector<std::string> lines, formNames, numbersP, quantitiesP, numbersM, quantitiesM;
  std::vector<long> formTypes;
  bool cashGiven = false;
  // The sales total, what is due, the discount, the cash, the forms' amounts, the change, then
  // the deposit groups taken and returned.
  std::vector<int64_t> amounts;
};

ExtendedEndFields Malformed(int error) {
  ExtendedEndFields f;
  f.refusal = error;
  return f;
}

ExtendedEndFields ParseExtendedEnd(const Request& q) {
  ExtendedEndFields f;
  if (q.params.size() < 11) return Malformed(err::kParamCount);
  const size_t lineCount = size_t(q.params[0]);
  const size_t groupP = size_t(q.params[5]), groupM = size_t(q.params[6]);
  const size_t forms = size_t(q.params[8]);
  if (q.params.size() != 11 + forms) return Malformed(err::kParamCount);
  FieldReader r(q.fields);
  // Identification texts and the code may each be left out; the counted groups may not.
  const size_t counted = lineCount + forms + 2 * groupP + 2 * groupM;
  const size_t crFields = r.Count('\r');
  if (crFields < counted || crFields > counted + 3) return Malformed(err::kParamCount);
  // Three: the cashier's short and long ids, then the code; fewer: the code alone, if any.
  f.heads = TakeTexts(r, crFields - counted);
  f.lines = TakeTexts(r, lineCount);
  f.formNames = TakeTexts(r, forms);
  f.numbersP = TakeTexts(r, groupP);
  f.quantitiesP = TakeTexts(r, groupP);
  f.numbersM = TakeTexts(r, groupM);
  f.quantitiesM = TakeTexts(r, groupM);
  const size_t amounts = 5 + forms + groupP + groupM;
  if (r.Count('/') != amounts || !TakeAmounts(r, amounts, &f.amounts)) {
    return Malformed(err::kAmounts);
  }
  if (!r.AtEnd()) return Malformed(err::kParamCount);
  f.kind = size_t(q.params[4]);
  f.formTypes.assign(q.params.begin() + 11, q.params.end());
  f.cashGiven = q.params[10] == 1;
  return f;
}

// What the printer refuses in the end's counts and texts, whatever the receipt.
std::optional<int> TextsRefused(const ExtendedEndFields& f) {
  if (f.lines.size() > 3 || f.kind > 4 || f.formNames.size() > 8) return err::kData;
  for (const std::string& l : f.lines) {
    if (l.size() > 40) return err::kCodeOrLines;
  }
  if (!f.heads.empty() && f.heads.back().size() > 3) return err::kCodeOrLines;
  if (f.heads.size() == 3 && (f.heads[0].size() > 8 || f.heads[1].size() > 32)) {
    return err::kTexts;
  }
  for (const auto* numbers : {&f.numbersP, &f.numbersM}) {
    for (const std::string& n : *numbers) {
      if (n.size() > 4) return err::kTexts;
    }
  }
  return std::nullopt;
}

// The end of the open receipt from the fields: its amounts checked against the receipt's, its
// deposits and payment forms gathered. The error number when the printer refuses them.
std::optional<int> FillEnd(const ExtendedEndFields& f, const Receipt& receipt, ReceiptEnd& end) {
  if (receipt.lines.empty()) return err::kLineCount;
  const std::vector<int64_t>& a = f.amounts;
  const size_t forms = f.formNames.size(), groupP = f.numbersP.size();
  const int64_t total = a[0], due = a[1], discount = a[2];
  if (total != receipt.SalesTotal()) return err::kTotal;
  end.code = f.heads.empty() ? std::string() : f.heads.back();
  if (f.heads.size() == 3) {
    end.cashierId = f.heads[0];
    end.cashierName = f.heads[1];
  }
  end.lines = f.lines;
  end.total = total;
  auto adjustment = Adjustment(int(f.kind), total, discount);
  if (!adjustment) return err::kTotal;
  end.adjustment = *adjustment;
  int64_t groups = 0;
  for (size_t i = 0; i < groupP; ++i) {
    groups += a[5 + forms + i];
    end.depositEntries.push_back({6, a[5 + forms + i], f.numbersP[i], f.quantitiesP[i]});
  }
  for (size_t i = 0; i < f.numbersM.size(); ++i) {
    groups -= a[5 + forms + groupP + i];
    end.depositEntries.push_back(
        {10, a[5 + forms + groupP + i], f.numbersM[i], f.quantitiesM[i]});
  }
  end.deposits = receipt.DepositBalance() + groups;
  if (due != total + end.adjustment + end.deposits) return err::kTotal;
  end.forms = receipt.payments;
  for (size_t i = 0; i < forms; ++i) {
    const long type = f.formTypes[i];
    if (type < 1 || type > 5) return err::kPaymentForm;
    end.forms.push_back({int(type), f.formNames[i], a[4 + i]});
  }
  end.cash = f.cashGiven ? a[3] : -1;
  return std::nullopt;
}

}  // namespace

// New extended end: amount21 is the sales total, amount22 what is due after the discount and
// deposits, amount24 (flag11) the cash handed over, then the payment forms and deposit groups.
Outcome ExtendedEnd(Context& ctx, const Request& q) {
  const ExtendedEndFields fields = ParseExtendedEnd(q);
  if (fields.refusal) return Refuse(fields.refusal);
  if (!ctx.s.receipt) return Refuse(err::kEndNotOpen);
  if (auto e = TextsRefused(fields)) return Refuse(*e);
  ReceiptEnd end;
  if (auto e = FillEnd(fields, *ctx.s.receipt, end)) return Refuse(*e);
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
