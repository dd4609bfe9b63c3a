/*
 * Lays out receipts, fiscal reports and non-fiscal documents on the context's paper roll, turning
 * hundredths into text as it goes. A document opens with the shop header and the current time and
 * ends with a cut. Names and texts taken from the printer state and the receipt are converted from
 * Mazovia, while titles, rows and free lines handed in for non-fiscal documents are printed as
 * UTF-8 already. The state is only read here, so numbers and totals must be final before a print
 * function is called.
 */
#include "vprinter/documents.h"

#include <cstdio>

#include "vprinter/mazovia.h"

namespace vprinter {
namespace {

// Pads but never shortens: 7 gives "0007", 12345 stays "12345".
std::string Number(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

void ShopHeader(Context& ctx) {
  PaperRoll& p = ctx.paper;
  std::string line;
  // The added newline flushes the last header line, which would otherwise stay in the buffer
  // unprinted.
  for (char c : ctx.s.header + "\n") {
    if (c == '\n' || c == '\r') {
      // Skipping empty lines also keeps "\r\n" from producing a blank line between two header
      // lines.
      if (!line.empty()) p.Center(MazoviaToUtf8(line));
      line.clear();
    } else {
      line += c;
    }
  }
}

void DocumentHead(Context& ctx, const std::string& right) {
  ShopHeader(ctx);
  if (right.empty()) {
    ctx.paper.Line(FormatDateTime(ctx.Now()));
  } else {
    ctx.paper.Columns(FormatDateTime(ctx.Now()), right);
  }
}

std::string Quantity(const SaleLine& l) {
  // A price finer than a hundredth is shown in full, since rounding it would make quantity x price
  // disagree with the printed gross: 1.2345 stays "1.2345", while 3 becomes "3.00".
  const std::string price = IsWholeHundredths(l.price)
                                ? FormatHundredths(RoundToHundredths(l.price))
                                : FormatDecimal(l.price);
  return FormatDecimal(l.quantity) + " x " + price;
}

void DepositLine(Context& ctx, const Deposit& d) {
  // Operations 6 and 7 concern a deposit taken, 10 and 11 one returned; 7 and 11 are the voids. So
  // 11 prints "Kaucja zwrócona (storno)".
  const bool taken = d.operation == 6 || d.operation == 7;
  const bool voided = d.operation == 7 || d.operation == 11;
  std::string label = taken ? "Kaucja pobrana" : "Kaucja zwrócona";
  if (voided) label += " (storno)";
  // Appended rather than `" " + text`: on that form GCC 12 at -O2 warns (-Wrestrict) about an
  // overlap that cannot happen.
  if (!d.number.empty()) label.append(" ").append(MazoviaToUtf8(d.number));
  if (!d.quantity.empty()) label.append(" (").append(MazoviaToUtf8(d.quantity)).append(")");
  ctx.paper.Columns(label, FormatHundredths(d.amount));
}

void TaxSummary(Context& ctx, const std::array<int64_t, kLetters>& byLetter) {
  PaperRoll& p = ctx.paper;
  int64_t taxSum = 0;
  for (int i = 0; i < kLetters; ++i) {
    const int64_t value = byLetter[size_t(i)];
    if (value == 0) continue;
    const VatRate& rate = ctx.s.vat[size_t(i)];
    const std::string letter(1, char('A' + i));
    p.Columns("SPRZED. OPODATK. " + letter, FormatHundredths(value));
    // From kExemptRate upwards the field is not used as a percentage, so the letter gets its sales
    // line but no tax line and adds nothing to the sum.
    if (rate.rate < kExemptRate) {
      const int64_t tax = TaxIncluded(value, rate.rate);
      // The tax is rounded per letter and the rounded values are added, so SUMA PTU equals the sum
      // of the printed tax lines.
      taxSum += tax;
      p.Columns("PTU " + letter + " " + RateText(rate), FormatHundredths(tax));
    }
  }
  p.Columns("SUMA PTU", FormatHundredths(taxSum));
}

}  // namespace

std::string RateText(const VatRate& rate) {
  // The exempt marker sits in the same field as real rates and has to be caught before it is
  // formatted as a percentage.
  if (rate.rate == kExemptRate) return "ZW";
  return FormatHundredths(rate.rate) + "%";
}

void PrintReceipt(Context& ctx, const Receipt& r, const ReceiptEnd& end,
                  const std::array<int64_t, kLetters>& byLetter) {
  PaperRoll& p = ctx.paper;
  DocumentHead(ctx, "nr " + Number(ctx.s.receiptNumber));
  p.Center("PARAGON FISKALNY");
  for (const std::string& l : r.extraHeader) p.Center(MazoviaToUtf8(l));
  p.Rule();
  for (const SaleLine& l : r.lines) {
    p.Line(MazoviaToUtf8(l.name));
    // The gross is shown before the line's own discount or surcharge, which follows on a separate
    // row with its sign: -150 prints as "rabat" and "-1.50".
    p.Columns("  " + Quantity(l), FormatHundredths(l.gross) + " " + l.letter);
    if (l.adjustment != 0) {
      p.Columns(l.adjustment < 0 ? "  rabat" : "  narzut",
                FormatHundredths(l.adjustment) + " " + l.letter);
    }
  }
  p.Rule();
  // end.total is the sum before the adjustment to the whole receipt. With total 10000 and
  // adjustment -500 the rows read "100.00" and "-5.00", and SUMA PLN further down reads "95.00".
  if (end.adjustment != 0) {
    p.Columns("Sprzedaż", FormatHundredths(end.total));
    p.Columns(end.adjustment < 0 ? "Rabat" : "Narzut", FormatHundredths(end.adjustment));
  }
  TaxSummary(ctx, byLetter);
  p.Columns("SUMA PLN", FormatHundredths(end.total + end.adjustment));
  // Deposits entered during the receipt come first, then those that arrived with its end. They are
  // listed after SUMA PLN because that sum does not include them.
  for (const auto* deposits : {&r.deposits, &end.depositEntries}) {
    for (const Deposit& d : *deposits) DepositLine(ctx, d);
  }
  if (end.deposits != 0) p.Columns("DO ZAPŁATY", FormatHundredths(end.due));
  p.Columns("Gotówka", FormatHundredths(end.cash));
  for (const Payment& f : end.forms) {
    // A payment form without a name is shown by its type number, as in "Forma 3".
    const std::string name = f.name.empty() ? "Forma " + std::to_string(f.type) : f.name;
    p.Columns(MazoviaToUtf8(name), FormatHundredths(f.amount));
  }
  if (end.change != 0) p.Columns("Reszta", FormatHundredths(end.change));
  for (const std::string& l : end.lines) {
    if (!l.empty()) p.Line(MazoviaToUtf8(l));
  }
  std::string footer = "#";  // appended, as above
  footer += Number(ctx.s.receiptNumber);
  if (!end.code.empty()) footer += "  kasjer " + MazoviaToUtf8(end.code);
  // This row is printed at once and so stands above the footer, which is still being put together.
  if (!end.cashierId.empty() || !end.cashierName.empty()) {
    std::string cashier = "Kasjer";  // appended, as above
    if (!end.cashierId.empty()) cashier.append(" ").append(MazoviaToUtf8(end.cashierId));
    if (!end.cashierName.empty()) cashier.append(" ").append(MazoviaToUtf8(end.cashierName));
    p.Line(cashier);
  }
  if (ctx.s.op) footer += "  " + MazoviaToUtf8(ctx.s.op->name);
  p.Line(footer);
  p.Center(ctx.s.fiscalMode ? "PL " + MazoviaToUtf8(ctx.s.serial) : "NIEFISKALNY");
  p.Cut();
}

void PrintCancelled(Context& ctx, const Receipt& r) {
  PaperRoll& p = ctx.paper;
  DocumentHead(ctx, "nr " + Number(ctx.s.receiptNumber));
  p.Center("PARAGON FISKALNY");
  p.Rule();
  for (const SaleLine& l : r.lines) {
    p.Line(MazoviaToUtf8(l.name));
    // One figure per sale line: l.Value() stands where PrintReceipt has the gross, and no discount
    // row follows. Totals, deposits and payments are left out as well.
    p.Columns("  " + Quantity(l), FormatHundredths(l.Value()) + " " + l.letter);
  }
  p.Rule();
  p.Center("*** PARAGON ANULOWANY ***");
  p.Cut();
}

void PrintDailyReport(Context& ctx, const FiscalRecord& f) {
  PaperRoll& p = ctx.paper;
  // Number, date, rates and totals come from the record; only the heading time, shop header and
  // serial come from the present state.
  DocumentHead(ctx, "nr " + Number(f.number));
  p.Center("RAPORT FISKALNY DOBOWY");
  p.Center(FormatDate(f.date));
  p.Rule();
  for (int i = 0; i < kLetters; ++i) {
    // Chosen by active rate, not by value, so an active letter without sales still prints "0.00",
    // unlike in TaxSummary.
    if (!f.rates[size_t(i)].Active()) continue;
    const std::string letter(1, char('A' + i));
    p.Columns("PTU " + letter + " " + RateText(f.rates[size_t(i)]),
              FormatHundredths(f.totals.byLetter[size_t(i)]));
  }
  p.Columns("SUMA", FormatHundredths(f.totals.Sum()));
  p.Columns("Paragony", std::to_string(f.totals.receipts));
  p.Columns("Paragony anulowane", std::to_string(f.totals.cancelled));
  p.Columns("Wpłaty do kasy", FormatHundredths(f.totals.cashIn));
  p.Columns("Wypłaty z kasy", FormatHundredths(f.totals.cashOut));
  p.Columns("Kaucje", FormatHundredths(f.totals.deposits));
  p.Center(ctx.s.fiscalMode ? "PL " + MazoviaToUtf8(ctx.s.serial) : "NIEFISKALNY");
  p.Cut();
}

void PrintPeriodicReport(Context& ctx, const std::string& range,
                         const std::vector<const FiscalRecord*>& records) {
  PaperRoll& p = ctx.paper;
  DocumentHead(ctx, "");
  p.Center("RAPORT FISKALNY OKRESOWY");
  p.Center(range);
  p.Rule();
  // Only the letters and the receipt count are summed below. Another field printed from sum would
  // show its initial value unless the loop adds it too.
  DayTotals sum;
  for (const FiscalRecord* f : records) {
    // The pointers are borrowed and must not be null. Rows keep the caller's order, and an empty
    // list still prints the heading and the closing totals.
    p.Columns(Number(f->number) + "  " + FormatDate(f->date), FormatHundredths(f->totals.Sum()));
    for (int i = 0; i < kLetters; ++i) sum.byLetter[size_t(i)] += f->totals.byLetter[size_t(i)];
    sum.receipts += f->totals.receipts;
  }
  p.Rule();
  for (int i = 0; i < kLetters; ++i) {
    if (sum.byLetter[size_t(i)] != 0) {
      p.Columns(std::string("Sprzedaż ") + char('A' + i),
                FormatHundredths(sum.byLetter[size_t(i)]));
    }
  }
  p.Columns("Raporty dobowe", std::to_string(records.size()));
  p.Columns("Paragony", std::to_string(sum.receipts));
  p.Columns("SUMA", FormatHundredths(sum.Sum()));
  p.Cut();
}

// Leaves the document uncut so that later commands can add lines; CloseNonFiscal must follow to
// end it.
void OpenNonFiscal(Context& ctx, const std::string& title) {
  DocumentHead(ctx, "");
  ctx.paper.Center("NIEFISKALNY");
  ctx.paper.Center(title);
  ctx.paper.Rule();
}

void CloseNonFiscal(Context& ctx, const Rows& rows) {
  for (const auto& [label, value] : rows) ctx.paper.Columns(label, value);
  ctx.paper.Center("NIEFISKALNY");
  ctx.paper.Cut();
}

void PrintNonFiscal(Context& ctx, const std::string& title, const Rows& rows,
                    const std::vector<std::string>& lines) {
  OpenNonFiscal(ctx, title);
  // Free lines come before the rows, because the rows are printed by the closing step.
  for (const std::string& l : lines) ctx.paper.Line(l);
  CloseNonFiscal(ctx, rows);
}

void PrintNote(Context& ctx, const std::string& text) {
  ctx.paper.Note(text);
}

}  // namespace vprinter
