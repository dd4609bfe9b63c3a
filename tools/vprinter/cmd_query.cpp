// Requests that read data: clock, identity, last error, goods database, status.
#include "vprinter/command_set.h"
#include "vprinter/errors.h"
#include "vprinter/fields.h"

namespace vprinter {
namespace {

std::string Join(std::initializer_list<long> values, char separator) {
  std::string out;
  for (long v : values) out += std::to_string(v) + separator;
  return out;
}

// The eight status bytes (';') and the ninth ('/') that open both status shapes:
// fiscal mode, receipt open, blocking fault, daily report due, error mode, last error,
// operator logged in, lines in the receipt; then the number of VAT letters defined.
std::string StatusBytes(const PrinterState& s) {
  const long lines = s.receipt ? long(std::min<size_t>(s.receipt->lines.size(), 255)) : 0;
  return Join({s.fiscalMode, bool(s.receipt), s.blocked, !s.day.Empty(), s.errorMode, s.lastError,
               bool(s.op), lines},
              ';') +
         std::to_string(s.DefinedRates()) + '/';
}

std::string RateField(const VatRate& v) {
  return v.defined ? FormatHundredths(v.rate) : "";
}

std::string Amounts(const std::array<int64_t, kLetters>& values, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += FormatHundredths(values[i]) + '/';
  return out;
}

// "#s" 0: 2k+13 fields for the k letters up to the last one defined (at most six).
std::string OldStatus(const PrinterState& s) {
  const size_t k = size_t(std::min(s.DefinedRates(), 6));
  std::string out = StatusBytes(s);
  for (size_t i = 0; i < k; ++i) out += RateField(s.vat[i]) + '/';
  out += std::to_string(s.receiptNumber) + '/';
  out += Amounts(s.day.byLetter, k);
  out += FormatHundredths(s.day.Sum()) + '/' + FormatHundredths(s.cash) + '/';
  return out + s.serial;
}

// "#s" 23 (running day) and 22 (last daily report): 26 fields.
std::string NewStatus(const PrinterState& s, const DayTotals& totals) {
  std::string out = StatusBytes(s);
  for (const VatRate& v : s.vat) out += RateField(v) + '/';
  out += std::to_string(s.receiptNumber) + '/';
  out += Amounts(totals.byLetter, kLetters) + FormatHundredths(s.cash) + '/';
  return out + s.serial;
}

// "#s" 24: the open receipt.
std::string ReceiptStatus(const PrinterState& s) {
  const Receipt empty;
  const Receipt& r = s.receipt ? *s.receipt : empty;
  return Join({s.receiptNumber + 1}, ';') + Join({bool(s.receipt), long(r.lines.size())}, ';') +
         Join({r.announced, long(r.deposits.size()), long(r.payments.size())}, ';') +
         Amounts(r.ByLetter(), kLetters);
}

// "#s" 27: the day in counts.
std::string DayStatus(const PrinterState& s) {
  return Join({s.day.receipts}, ';') +
         Join({s.fiscalMode, bool(s.receipt), s.errorMode, bool(s.op), s.printerFlags & 7}, ';') +
         Join({s.day.cancelled, long(s.fiscal.size()), long(s.goods.size())}, ';') +
         Amounts(s.day.byLetter, kLetters) + FormatHundredths(s.cash) + '/';
}

}  // namespace

Outcome ReadClock(Context& ctx, const Request& q) {
  if (q.params.size() != 1 || !q.fields.empty()) return Refuse(err::kParamCount);
  const DateTime t = ctx.Now();
  return Reply(
      1, Join({t.year % 100, t.month, t.day, t.hour, t.minute}, ';') + std::to_string(t.second));
}

Outcome Identify(Context& ctx, const Request& q) {
  if (q.params.size() != 1 || !q.fields.empty()) return Refuse(err::kParamCount);
  return Reply(1, ctx.s.generation == Generation::kOld ? "VIRTUAL/1.03" : "VIRTUAL/2.01");
}

Outcome LastError(Context& ctx, const Request& q) {
  if (q.params.size() != 1 || !q.fields.empty()) return Refuse(err::kParamCount);
  return Reply(1, std::to_string(ctx.s.lastError));
}

// Answers whether a name may be sold under a letter (0 yes, 1 no) and which letter the goods
// database holds for it (the asked letter when the name is new).
Outcome GoodsQuery(Context& ctx, const Request& q) {
  if (!q.params.empty()) return Refuse(err::kParamCount);
  FieldReader r(q.fields);
  auto name = r.Take('\r');
  auto letter = r.Take('/');
  if (!name || !letter || !r.AtEnd()) return Refuse(err::kParamCount);
  if (name->empty() || name->size() > 40) return Refuse(err::kName);
  if (letter->size() > 1) return Refuse(err::kVatLetter);
  auto held = ctx.s.goods.find(std::string(*name));
  const int index = letter->empty() ? -1 : LetterIndex((*letter)[0]);
  bool allowed = letter->empty() || (index >= 0 && ctx.s.vat[size_t(index)].Active());
  std::string shown(*letter);
  if (held != ctx.s.goods.end()) {
    shown = std::string(1, held->second);
    allowed = allowed && (letter->empty() || held->second == (*letter)[0]);
  }
  return Reply(1, std::string(allowed ? "0" : "1") + '/' + shown + '/');
}

// The older generation knows only selector 0.
Outcome StatusRequest(Context& ctx, const Request& q) {
  if (q.params.empty()) return Refuse(err::kParamCount);
  const long selector = q.params[0];
  const PrinterState& s = ctx.s;
  if (s.generation == Generation::kOld && selector != 0) return Refuse(err::kData);
  FieldReader r(q.fields);
  switch (selector) {
    case 0:
      if (q.params.size() != 1 || !r.AtEnd()) return Refuse(err::kParamCount);
      return Reply(0, OldStatus(s));
    case 22:
    case 23:
      if (q.params.size() != 1 || !r.AtEnd()) return Refuse(err::kParamCount);
      return Reply(int(selector), NewStatus(s, selector == 23 ? s.day : s.lastReport));
    case 24:
      if (q.params.size() != 1 || !r.AtEnd()) return Refuse(err::kParamCount);
      return Reply(24, ReceiptStatus(s));
    case 27:
      if (q.params.size() != 1 || !r.AtEnd()) return Refuse(err::kParamCount);
      return Reply(s.lastError, DayStatus(s));
    case 25: {
      if (q.params.size() != 7 || !r.AtEnd()) return Refuse(err::kParamCount);
      const DateTime t{2000 + int(q.params[1]), int(q.params[2]), int(q.params[3]),
                       int(q.params[4]),        int(q.params[5]), int(q.params[6])};
      if (q.params[1] > 99 || !IsValidDateTime(t)) return Refuse(err::kData);
      ctx.s.statusDate = t;
      return Ok();
    }
    case 26: {
      auto value = r.Take('/');
      if (q.params.size() != 1 || !value || !r.AtEnd() || value->empty()) {
        return Refuse(err::kParamCount);
      }
      ctx.s.statusValue = std::atol(std::string(*value).c_str());
      return Ok();
    }
    default:
      return Refuse(err::kData);
  }
}

}  // namespace vprinter
