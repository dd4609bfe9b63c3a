// Settings: clock, VAT rates, header, display, paper feed, error mode, operator, switches.
#include <set>

#include "vprinter/command_set.h"
#include "vprinter/documents.h"
#include "vprinter/errors.h"
#include "vprinter/fields.h"
#include "vprinter/mazovia.h"

namespace vprinter {
namespace {

bool Params(const Request& q, size_t n) {
  return q.params.size() == n;
}

}  // namespace

// Like the other settings here, the clock is changed only after every check has passed, so a
// refusal leaves it as it was. The first failing check decides the error code.
Outcome SetClock(Context& ctx, const Request& q) {
  if (!Params(q, 6)) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  if (int e = IdPairError(r)) return Refuse(e);
  if (ctx.s.receipt) return Refuse(err::kData);
  // The year arrives as an offset from 2000: parameters 8, 5, 23, 14, 30, 0 mean 2008-05-23
  // 14:30:00.
  const DateTime t{2000 + int(q.params[0]), int(q.params[1]), int(q.params[2]),
                   int(q.params[3]),        int(q.params[4]), int(q.params[5])};
  // IsValidDateTime puts no limit on the year, hence the separate test for 99.
  if (q.params[0] > 99 || !IsValidDateTime(t)) return Refuse(err::kData);
  // The clock may not go back behind the last fiscal entry; a time equal to it is accepted.
  if (!ctx.s.fiscal.empty() && ToSeconds(t) < ToSeconds(ctx.s.fiscal.back().date)) {
    return Refuse(err::kDateEarlier);
  }
  ctx.s.clock.Set(t, ctx.nowMs);
  return Ok();
}

// Both parameter counts are accepted, but only the first parameter is read: it tells how many
// rates follow.
Outcome SetRates(Context& ctx, const Request& q) {
  if (!Params(q, 1) && !Params(q, 4)) return Refuse(err::kParamCount);
  const long count = q.params[0];
  const long most = ctx.s.generation == Generation::kOld ? 6 : kLetters;
  if (count < 1 || count > most) return Refuse(err::kRates);
  FieldReader r(q.fields);
  // The rates are gathered in a local table, so a bad one halfway through the list leaves the
  // current rates in force.
  VatTable table{};
  std::set<int64_t> seen;
  for (long i = 0; i < count; ++i) {
    auto rate = TakeAmount(r);
    if (!rate) return Refuse(err::kRates);
    // A rate above 100.00 switches the letter off; two letters may not share a rate.
    if (*rate <= kExemptRate && !seen.insert(*rate).second) return Refuse(err::kRates);
    table[size_t(i)] = {true, *rate};
  }
  if (int e = IdPairError(r)) return Refuse(e);
  if (ctx.s.receipt) return Refuse(err::kData);
  // Both are tested because a day can have receipts and still sum to zero.
  if (ctx.s.day.Sum() != 0 || ctx.s.day.receipts != 0) return Refuse(err::kTotalsNotZero);
  ctx.s.vat = table;
  Rows rows;
  // The printout covers just the letters that were sent, index 0 being A, and names those switched
  // off as inactive.
  for (int i = 0; i < count; ++i) {
    const VatRate& v = table[size_t(i)];
    rows.emplace_back(std::string("PTU ") + char('A' + i), v.Active() ? RateText(v) : "nieaktywna");
  }
  PrintNonFiscal(ctx, "ZMIANA STAWEK PTU", rows);
  return Ok();
}

Outcome SetHeader(Context& ctx, const Request& q) {
  if (!Params(q, 1)) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto header = r.Take('\xFF');
  if (!header) return Refuse(err::kParamCount);
  // The limit is in bytes of the text as received, before its 0xFF end. An empty header is
  // refused, so this command cannot clear it.
  if (header->empty() || header->size() > 210) return Refuse(err::kHeaderLines);
  if (int e = IdPairError(r)) return Refuse(e);
  if (ctx.s.receipt) return Refuse(err::kData);
  ctx.s.header = std::string(*header);
  PrintNonFiscal(ctx, "ZMIANA NAGŁÓWKA", {});
  return Ok();
}

// Mode 1 opens the drawer and shows the text; any other mode only shows it (an empty text
// clears the display).
Outcome ShowDisplay(Context& ctx, const Request& q) {
  if (!Params(q, 1)) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto text = r.Take('\r');
  // Exactly one text ended by CR is expected; anything after it is refused. An open receipt is no
  // obstacle here.
  if (!text || !r.AtEnd()) return Refuse(err::kParamCount);
  ctx.s.display = std::string(*text);
  if (q.params[0] == 1) {
    ctx.s.drawerOpened++;
    PrintNote(ctx, "szuflada otwarta");
  }
  // Only the note is converted to UTF-8; the stored display text keeps the bytes as received.
  PrintNote(ctx, text->empty() ? "wyświetlacz: (pusty)" : "wyświetlacz: " + MazoviaToUtf8(*text));
  return Ok();
}

Outcome FeedPaper(Context& ctx, const Request& q) {
  if (!Params(q, 1) || !q.fields.empty()) return Refuse(err::kParamCount);
  if (q.params[0] > 20) return Refuse(err::kData);
  // A count of 0 feeds nothing but still cuts the paper.
  ctx.paper.Feed(int(q.params[0]));
  ctx.paper.Cut();
  return Ok();
}

Outcome SetErrorMode(Context& ctx, const Request& q) {
  if (!Params(q, 1) || !q.fields.empty()) return Refuse(err::kParamCount);
  if (q.params[0] > 3) return Refuse(err::kData);
  ctx.s.errorMode = int(q.params[0]);
  return Ok();
}

Outcome Login(Context& ctx, const Request& q) {
  if (!Params(q, 1)) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto name = r.Take('\r');
  auto id = r.Take('\r');
  // The second text may be missing, and the operator then gets an empty id. The name is required,
  // and nothing may be left unread.
  if (!name || !r.AtEnd()) return Refuse(err::kParamCount);
  if (name->empty() || name->size() > 32 || (id && id->size() > 8)) return Refuse(err::kTexts);
  // A login while another operator is set replaces that operator; no logout is needed in between.
  ctx.s.op = Operator{std::string(*name), id ? std::string(*id) : std::string()};
  return Ok();
}

Outcome Logout(Context& ctx, const Request& q) {
  if (!Params(q, 1)) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  // The closing texts are checked for form and then dropped; they are not compared with the
  // operator logged in.
  if (!TakeClosingTexts(r, 2, 32)) return Refuse(err::kParamCount);
  if (ctx.s.receipt) return Refuse(err::kData);
  // Logging out with no operator set also succeeds, since resetting an empty value changes
  // nothing.
  ctx.s.op.reset();
  return Ok();
}

Outcome SetSwitch(Context& ctx, const Request& q) {
  if (!Params(q, 1) || !q.fields.empty()) return Refuse(err::kParamCount);
  // The switch takes 0 or 1 and is stored as a number.
  if (q.params[0] > 1) return Refuse(err::kData);
  ctx.s.modeSwitch = int(q.params[0]);
  return Ok();
}

Outcome SetDisplayFlag(Context& ctx, const Request& q) {
  if (!Params(q, 1) || !q.fields.empty()) return Refuse(err::kParamCount);
  if (q.params[0] > 1) return Refuse(err::kData);
  ctx.s.displayFlag = int(q.params[0]);
  return Ok();
}

Outcome Packaging(Context& ctx, const Request& q) {
  if (!q.params.empty()) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto text = r.Take('\r');
  if (!text || !r.AtEnd()) return Refuse(err::kParamCount);
  // An empty text passes and replaces whatever was stored before.
  if (text->size() > 20) return Refuse(err::kTexts);
  ctx.s.packaging = std::string(*text);
  return Ok();
}

// Sets the amount the drawer holds, as counted by the cashier.
Outcome SetCashState(Context& ctx, const Request& q) {
  if (!q.params.empty()) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto amount = TakeAmount(r);
  // An unreadable amount and leftover data after a good one give different error codes, so the
  // amount is tested first.
  if (!amount) return Refuse(err::kAmounts);
  if (!r.AtEnd()) return Refuse(err::kParamCount);
  if (ctx.s.receipt) return Refuse(err::kData);
  // The amount replaces the previous cash state instead of being added to it. It is held in
  // hundredths, so 12345 stands for 123.45.
  ctx.s.cash = *amount;
  PrintNonFiscal(ctx, "STAN KASY", {{"Gotówka w kasie", FormatHundredths(*amount)}});
  return Ok();
}

}  // namespace vprinter
