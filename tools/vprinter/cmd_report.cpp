// Reports, cash movements and the goods-database report.
#include "vprinter/command_set.h"
#include "vprinter/documents.h"
#include "vprinter/errors.h"
#include "vprinter/fields.h"
#include "vprinter/mazovia.h"

namespace vprinter {
namespace {

// Rows shared by the cash report and the register report. The cash balance lives outside the day
// totals, so DailyReport resets the figures behind the other rows but not this one.
Rows CashRows(const PrinterState& s) {
  return {{"Gotówka w kasie", FormatHundredths(s.cash)},
          {"Wpłaty", FormatHundredths(s.day.cashIn)},
          {"Wypłaty", FormatHundredths(s.day.cashOut)},
          {"Paragony", std::to_string(s.day.receipts)},
          {"Paragony anulowane", std::to_string(s.day.cancelled)},
          {"Sprzedaż", FormatHundredths(s.day.Sum())}};
}

// Empty texts are dropped, so fewer lines may be printed than were sent.
std::vector<std::string> Decoded(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    if (!t.empty()) out.push_back(MazoviaToUtf8(t));
  }
  return out;
}

// Common body of CashIn and CashOut: one amount, then an optional identification, refused while a
// receipt is open.
Outcome CashMove(Context& ctx, const Request& q, bool in) {
  if (q.params.size() != 1) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto amount = TakeAmount(r);
  if (!amount || *amount == 0) return Refuse(err::kAmounts);
  if (int e = IdPairError(r)) return Refuse(e);
  if (ctx.s.receipt) return Refuse(err::kData);
  // A withdrawal may empty the drawer but not overdraw it: with 1000 in cash, 1000 passes and 1001
  // is refused.
  if (!in && *amount > ctx.s.cash) return Refuse(err::kNegative);
  // The balance moves up or down, while the day's two tallies both grow: paying out 300 from 1000
  // leaves 700 and adds 300 to cashOut.
  ctx.s.cash += in ? *amount : -*amount;
  (in ? ctx.s.day.cashIn : ctx.s.day.cashOut) += *amount;
  // Printed after the update, so the slip shows the new balance.
  PrintNonFiscal(
      ctx, in ? "WPŁATA DO KASY" : "WYPŁATA Z KASY",
      {{"Kwota", FormatHundredths(*amount)}, {"Stan kasy", FormatHundredths(ctx.s.cash)}});
  return Ok();
}

}  // namespace

// Daily report: 0[;y;m;d] "#r" [shortId longId] 0; 0;
Outcome DailyReport(Context& ctx, const Request& q) {
  if (q.params.size() != 1 && q.params.size() != 4) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  const size_t texts = r.Count('\r');
  // The cashier's short and long ids come together or not at all; the count taken here also
  // guarantees that each Take in the loop finds its text.
  if (texts != 0 && texts != 2) return Refuse(err::kParamCount);
  for (size_t i = 0; i < texts; ++i) {
    if (r.Take('\r')->size() > (i == 0 ? 8u : 32u)) return Refuse(err::kTexts);
  }
  // The two closing fields must be present, but their contents are not looked at.
  if (!r.Take(';') || !r.Take(';') || !r.AtEnd()) return Refuse(err::kParamCount);
  if (ctx.s.receipt) return Refuse(err::kData);
  DateTime date = ctx.Now();
  if (q.params.size() == 4) {
    if (q.params[1] > 99 ||
        !IsValidDate(2000 + int(q.params[1]), int(q.params[2]), int(q.params[3]))) {
      return Refuse(err::kData);
    }
    // Only the date is replaced; the time of day still comes from the printer's clock.
    date = {2000 + int(q.params[1]),
            int(q.params[2]),
            int(q.params[3]),
            date.hour,
            date.minute,
            date.second};
  }
  if (!ctx.s.fiscal.empty()) {
    const DateTime& last = ctx.s.fiscal.back().date;
    // Whole days are compared, so several reports on one day are accepted, and only a day before
    // the last record's is refused.
    if (DayNumber(date.year, date.month, date.day) < DayNumber(last.year, last.month, last.day)) {
      return Refuse(err::kDateEarlier);
    }
  }
  FiscalRecord record;
  // Numbers run from 1 without gaps, as each report appends one record; PeriodicReport selects by
  // them.
  record.number = int(ctx.s.fiscal.size()) + 1;
  record.date = date;
  // The totals must be copied into the record, and then into lastReport for the status request,
  // before the running day is cleared below.
  record.totals = ctx.s.day;
  record.rates = ctx.s.vat;
  ctx.s.fiscal.push_back(record);
  ctx.s.lastReport = ctx.s.day;
  ctx.s.day = {};
  PrintDailyReport(ctx, record);
  return Ok();
}

// Periodic report by dates (seven leading bytes) or by record numbers (16 or 17, from/to).
Outcome PeriodicReport(Context& ctx, const Request& q) {
  FieldReader r(q.fields);
  std::string range;
  // Holds pointers into the fiscal records, valid because nothing is appended to them before the
  // report is printed.
  std::vector<const FiscalRecord*> chosen;
  if (q.params.size() == 7) {
    const long* p = q.params.data();
    // The two dates start at offsets 0 and 3, each as year, month and day, with the year counted
    // from 2000.
    for (int i : {0, 3}) {
      if (p[i] > 99 || !IsValidDate(2000 + int(p[i]), int(p[i + 1]), int(p[i + 2]))) {
        return Refuse(err::kData);
      }
    }
    const int64_t from = DayNumber(2000 + int(p[0]), int(p[1]), int(p[2]));
    const int64_t to = DayNumber(2000 + int(p[3]), int(p[4]), int(p[5]));
    if (from > to || p[6] > 7) return Refuse(err::kData);
    for (const FiscalRecord& f : ctx.s.fiscal) {
      const int64_t day = DayNumber(f.date.year, f.date.month, f.date.day);
      // Both ends are included, so equal dates select a single day. An empty selection is not
      // refused and still goes to the printout.
      if (day >= from && day <= to) chosen.push_back(&f);
    }
    range = FormatDate(DateTime{2000 + int(p[0]), int(p[1]), int(p[2])}) + " - " +
            FormatDate(DateTime{2000 + int(p[3]), int(p[4]), int(p[5])});
  } else if (q.params.size() == 1) {
    if (q.params[0] != 16 && q.params[0] != 17) return Refuse(err::kData);
    auto from = r.Take('/');
    auto to = r.Take('/');
    if (!from || !to) return Refuse(err::kParamCount);
    // Text that is not a number reads as 0, which the next check refuses: directly for the start,
    // and for the end because it then lies below a start of at least 1.
    const long a = std::atol(std::string(*from).c_str()), b = std::atol(std::string(*to).c_str());
    if (a < 1 || a > b) return Refuse(err::kData);
    for (const FiscalRecord& f : ctx.s.fiscal) {
      if (f.number >= a && f.number <= b) chosen.push_back(&f);
    }
    range = "rekordy " + std::to_string(a) + " - " + std::to_string(b);
  } else {
    return Refuse(err::kParamCount);
  }
  // Both forms may close with an identification; in the date form it is all the fields hold.
  if (int e = IdPairError(r)) return Refuse(e);
  if (ctx.s.receipt) return Refuse(err::kData);
  PrintPeriodicReport(ctx, range, chosen);
  return Ok();
}

Outcome CashReport(Context& ctx, const Request& q) {
  if (q.params.size() != 1) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  std::vector<std::string> texts;
  if (!TakeClosingTexts(r, 3, 32, &texts)) return Refuse(err::kParamCount);
  if (ctx.s.receipt) return Refuse(err::kData);
  PrintNonFiscal(ctx, "RAPORT KASOWY", CashRows(ctx.s), Decoded(texts));
  return Ok();
}

// The cash reports with payment forms and groups: their texts and amounts are printed as given.
Outcome CashReportForms(Context& ctx, const Request& q) {
  // The length is tested first so that the third parameter exists when it is read. It counts the
  // extra parameters: a value of 2 needs six in all.
  if (q.params.size() < 4 || q.params.size() != 4 + size_t(q.params[2])) {
    return Refuse(err::kParamCount);
  }
  return CashReportExt(ctx, q);
}

// Accepts texts and amounts in any order and number, and prints only once all of them have been
// read, so a malformed field leaves no partial slip.
Outcome CashReportExt(Context& ctx, const Request& q) {
  if (q.code == "#f" && q.params.size() != 3) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  std::vector<std::string> texts;
  Rows rows;
  while (!r.AtEnd()) {
    const size_t cr = r.rest().find('\r'), slash = r.rest().find('/');
    // Whichever terminator comes first tells a text from an amount. A missing one gives npos, the
    // largest value, so a text after the last slash still takes this branch, and a tail with
    // neither terminator is refused.
    if (cr < slash) {
      texts.emplace_back(*r.Take('\r'));
    } else if (slash != std::string_view::npos) {
      auto amount = TakeAmount(r);
      if (!amount) return Refuse(err::kAmounts);
      // Amounts are numbered from 1 by the rows so far; texts in between do not count.
      rows.emplace_back("Kwota " + std::to_string(rows.size() + 1), FormatHundredths(*amount));
    } else {
      return Refuse(err::kParamCount);
    }
  }
  if (ctx.s.receipt) return Refuse(err::kData);
  PrintNonFiscal(ctx, "RAPORT KASOWY", rows, Decoded(texts));
  return Ok();
}

Outcome RegisterReport(Context& ctx, const Request& q) {
  if (!q.params.empty() || !q.fields.empty()) return Refuse(err::kParamCount);
  if (ctx.s.receipt) return Refuse(err::kData);
  Rows rows = CashRows(ctx.s);
  for (int i = 0; i < kLetters; ++i) {
    // Letters without sales today get no row; index 0 prints as A and index 2 as C.
    if (ctx.s.day.byLetter[size_t(i)] != 0) {
      rows.emplace_back(std::string("Sprzedaż ") + char('A' + i),
                        FormatHundredths(ctx.s.day.byLetter[size_t(i)]));
    }
  }
  PrintNonFiscal(ctx, "RAPORT KASY", rows);
  return Ok();
}

// Does not look at the receipt, so it also prints while one is open, unlike the cash reports
// above.
Outcome CashStatus(Context& ctx, const Request& q) {
  if (q.params.size() != 1) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  if (int e = IdPairError(r)) return Refuse(e);
  PrintNonFiscal(ctx, "STAN KASY", {{"Gotówka w kasie", FormatHundredths(ctx.s.cash)}});
  return Ok();
}

Outcome CashIn(Context& ctx, const Request& q) {
  return CashMove(ctx, q, true);
}
Outcome CashOut(Context& ctx, const Request& q) {
  return CashMove(ctx, q, false);
}

// Goods database report: 0 starts it, 1 tests a name under a letter (reply 1 when the database
// holds the name under that letter), 2 ends it, 3 is confirmed, 4 answers like a start.
Outcome GoodsReport(Context& ctx, const Request& q) {
  if (q.params.size() != 1) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  switch (q.params[0]) {
    case 0:
    case 4:
      if (!r.AtEnd()) return Refuse(err::kParamCount);
      // The heading is printed only on the first start; a repeated 0 or 4 gets the same reply and
      // continues the open report.
      if (!ctx.s.dbReportOpen) OpenNonFiscal(ctx, "RAPORT BAZY TOWARÓW");
      ctx.s.dbReportOpen = true;
      return Reply(1, "1");
    case 1: {
      auto name = r.Take('\r');
      auto letter = r.Take('/');
      if (!name || !letter || !r.AtEnd()) return Refuse(err::kParamCount);
      if (name->empty() || name->size() > 40) return Refuse(err::kName);
      auto held = ctx.s.goods.find(std::string(*name));
      // The tests run in this order so that neither a missing entry nor an empty letter is read; a
      // name new to the database is no match.
      const bool match =
          held != ctx.s.goods.end() && letter->size() == 1 && held->second == (*letter)[0];
      // The reply is the same with or without an open report, which decides only whether the
      // result is also printed.
      if (ctx.s.dbReportOpen) {
        ctx.paper.Columns(MazoviaToUtf8(*name), std::string(*letter) + (match ? " OK" : " BRAK"));
      }
      return Reply(1, match ? "1" : "0");
    }
    case 2:
      if (int e = IdPairError(r)) return Refuse(e);
      // Ending needs a started report; after this the next 0 or 4 prints a new heading.
      if (!ctx.s.dbReportOpen) return Refuse(err::kData);
      ctx.s.dbReportOpen = false;
      // The closing row counts the whole goods database, not the names tested in this report.
      CloseNonFiscal(ctx, {{"Towary w bazie", std::to_string(ctx.s.goods.size())}});
      return Ok();
    case 3:
      return Ok();
    default:
      return Refuse(err::kData);
  }
}

}  // namespace vprinter
