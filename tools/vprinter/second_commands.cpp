// The second family's commands: login and options, VAT rates, the transaction, the record store,
// status and totals. Every refusal leaves the state as it was.
#include "vprinter/second_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "vprinter/decimal_text.h"
#include "vprinter/mazovia.h"

namespace vprinter {
namespace {

namespace e = second_err;

SecondOutcome Ok() {
  return {};
}
SecondOutcome Refuse(int error) {
  return {error, {}};
}

// The record store's kinds and the fields each holds after kind, flag byte and number.
std::string_view RecordShape(int64_t kind) {
  switch (kind) {
    case 0:
      return "taabbbbaa";
    case 3:
      return "tba";
    case 4:
      return "tab";
    case 5:
      return "ttaabbbbb";
    case 6:
      return "t";
    default:
      return {};
  }
}

// The fields of `f` as numbers where the shape has 'b', 'i' or 'a'; texts are left as they are.
// False when one is no number (or a byte above 255).
bool ReadNumbers(const AltFrame& f, std::string_view shape, std::vector<int64_t>* out) {
  out->assign(shape.size(), 0);
  for (size_t i = 0; i < shape.size(); ++i) {
    std::optional<int64_t> v;
    switch (shape[i]) {
      case 'b':
        v = ReadInteger(f.fields[i].text, 0, 255);
        break;
      case 'i':
        v = ReadInteger(f.fields[i].text, INT32_MIN, INT32_MAX);
        break;
      case 'a':
        v = ReadAmount(f.fields[i].text);
        break;
      default:
        continue;
    }
    if (!v) return false;
    (*out)[i] = *v;
  }
  return true;
}

std::string Utf8(const std::string& wire) {
  return MazoviaToUtf8(wire);
}

std::string Quantity(int64_t thousandths) {
  return FormatDecimal(Decimal{thousandths, 3});
}

// ---- Operator and settings

SecondOutcome Login(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "t")) return Refuse(e::kFields);
  if (f.fields[0].text.empty()) return Refuse(e::kValue);
  if (ctx.s.transaction) return Refuse(e::kTransactionOpen);
  ctx.s.op = f.fields[0].text;
  return Ok();
}

SecondOutcome Logout(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "")) return Refuse(e::kFields);
  if (ctx.s.transaction) return Refuse(e::kTransactionOpen);
  ctx.s.op.reset();
  return Ok();
}

SecondOutcome SetOption(SecondContext& ctx, const AltFrame& f) {
  std::vector<int64_t> n;
  if (!HasShape(f.fields, "bb")) return Refuse(e::kFields);
  if (!ReadNumbers(f, "bb", &n)) return Refuse(e::kValue);
  ctx.s.options[int(n[0])] = int(n[1]);
  return Ok();
}

// Seven rates in hundredths of a percent; an empty one leaves its letter undefined.
SecondOutcome SetVat(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "aaaaaaa")) return Refuse(e::kFields);
  if (ctx.s.transaction) return Refuse(e::kTransactionOpen);
  std::array<std::optional<int64_t>, kVatLetters> rates;
  for (size_t i = 0; i < rates.size(); ++i) {
    if (f.fields[i].text.empty()) continue;
    rates[i] = ReadAmount(f.fields[i].text);
    if (!rates[i] || *rates[i] > 10000) return Refuse(e::kValue);
  }
  ctx.s.rates = rates;
  return Ok();
}

// ---- The transaction

SecondOutcome Header(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "t")) return Refuse(e::kFields);
  if (!ctx.s.op) return Refuse(e::kNoOperator);
  if (ctx.s.transaction) return Refuse(e::kTransactionOpen);
  ctx.s.transaction = Transaction{f.fields[0].text, {}, 0};
  return Ok();
}

// Discount kinds: 0 none, 1 an amount off, 2 a percent off (in hundredths of a percent).
std::optional<int64_t> Discounted(int64_t value, int64_t kind, int64_t discount) {
  int64_t off = 0;
  if (kind == 1) off = discount;
  if (kind == 2 && discount <= 10000) off = PercentOf(value, discount);
  if ((kind == 0 && discount != 0) || kind > 2 || (kind == 2 && discount > 10000) || off > value) {
    return std::nullopt;
  }
  return value - off;
}

SecondOutcome AddLine(SecondContext& ctx, TransactionLine line) {
  if (!ctx.s.transaction) return Refuse(e::kNoTransaction);
  if (line.vat >= kVatLetters || !ctx.s.rates[size_t(line.vat)] || line.name.empty() ||
      line.quantity == 0) {
    return Refuse(e::kValue);
  }
  ctx.s.transaction->lines.push_back(std::move(line));
  return Ok();
}

// Line number, VAT letter, article, name, quantity (three decimals), price, discount kind and
// discount.
SecondOutcome Line(SecondContext& ctx, const AltFrame& f) {
  constexpr std::string_view kShape = "bbitaaba";
  std::vector<int64_t> n;
  if (!HasShape(f.fields, kShape)) return Refuse(e::kFields);
  if (!ReadNumbers(f, kShape, &n)) return Refuse(e::kValue);
  const std::optional<int64_t> gross = ProductHundredths(Decimal{n[4], 3}, Decimal{n[5], 2});
  const std::optional<int64_t> value = gross ? Discounted(*gross, n[6], n[7]) : std::nullopt;
  if (!value) return Refuse(e::kValue);
  return AddLine(ctx, {int(n[1]), n[2], f.fields[3].text, n[4], n[5], *value});
}

// VAT letter, article, name and value: a line of quantity one.
SecondOutcome Item(SecondContext& ctx, const AltFrame& f) {
  constexpr std::string_view kShape = "bita";
  std::vector<int64_t> n;
  if (!HasShape(f.fields, kShape)) return Refuse(e::kFields);
  if (!ReadNumbers(f, kShape, &n)) return Refuse(e::kValue);
  return AddLine(ctx, {int(n[0]), n[1], f.fields[2].text, 1000, n[3], n[3]});
}

SecondOutcome Discount(SecondContext& ctx, const AltFrame& f) {
  std::vector<int64_t> n;
  if (!HasShape(f.fields, "ba")) return Refuse(e::kFields);
  if (!ReadNumbers(f, "ba", &n)) return Refuse(e::kValue);
  Transaction* t = ctx.s.transaction ? &*ctx.s.transaction : nullptr;
  if (!t) return Refuse(e::kNoTransaction);
  const std::optional<int64_t> due = Discounted(t->Due(), n[0], n[1]);
  if (!due || n[0] == 0) return Refuse(e::kValue);
  t->discount += t->Due() - *due;
  return Ok();
}

void PrintTransaction(SecondContext& ctx, const Transaction& t,
                      const std::array<int64_t, 5>& payments, int64_t change) {
  PaperRoll& p = ctx.paper;
  p.Center("TRANSAKCJA");
  if (!t.header.empty()) p.Center(Utf8(t.header));
  p.Rule();
  for (const TransactionLine& l : t.lines) {
    p.Line(Utf8(l.name));
    p.Columns(Quantity(l.quantity) + " x " + FormatHundredths(l.price),
              FormatHundredths(l.value) + " " + char('A' + l.vat));
  }
  // Appended rather than `"-" + text`: on that form GCC 12 at -O2 warns (-Wrestrict) about an
  // overlap that cannot happen.
  if (t.discount != 0) p.Columns("Rabat", std::string("-").append(FormatHundredths(t.discount)));
  p.Rule();
  p.Columns("SUMA", FormatHundredths(t.Due()));
  static const char* const kForms[] = {"Gotówka", "Karta", "Czek", "Bon", "Kredyt"};
  for (size_t i = 0; i < payments.size(); ++i) {
    if (payments[i] != 0) p.Columns(kForms[i], FormatHundredths(payments[i]));
  }
  if (change != 0) p.Columns("Reszta", FormatHundredths(change));
  p.Line("operator " + Utf8(ctx.s.op.value_or("")));
  p.Cut();
}

// Total, an option byte (1 opens the drawer) and five payments: cash first, then four other
// forms. Change comes only out of the cash.
SecondOutcome End(SecondContext& ctx, const AltFrame& f) {
  constexpr std::string_view kShape = "abaaaaa";
  std::vector<int64_t> n;
  if (!HasShape(f.fields, kShape)) return Refuse(e::kFields);
  if (!ReadNumbers(f, kShape, &n)) return Refuse(e::kValue);
  if (!ctx.s.transaction) return Refuse(e::kNoTransaction);
  const Transaction& t = *ctx.s.transaction;
  if (t.lines.empty() || n[0] != t.Due()) return Refuse(e::kTotal);
  const std::array<int64_t, 5> payments{n[2], n[3], n[4], n[5], n[6]};
  int64_t paid = 0;
  for (int64_t p : payments) paid += p;
  const int64_t change = paid - t.Due();
  if (change < 0 || change > payments[0]) return Refuse(e::kPayment);

  const std::array<int64_t, kVatLetters> due = t.DueByVat();
  for (size_t i = 0; i < due.size(); ++i) ctx.s.totals[i] += due[i];
  ctx.s.transactions++;
  ctx.s.linesSold += int64_t(t.lines.size());
  ctx.s.cash += payments[0] - change;
  if (n[1] == 1) ctx.s.drawerOpened++;
  PrintTransaction(ctx, t, payments, change);
  ctx.s.transaction.reset();
  return Ok();
}

// Cancelling with no transaction open is accepted, so a program can clear the line.
SecondOutcome Exit(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "")) return Refuse(e::kFields);
  if (ctx.s.transaction) {
    ctx.s.cancelled++;
    ctx.paper.Center("TRANSAKCJA ANULOWANA");
    ctx.paper.Cut();
    ctx.s.transaction.reset();
  }
  return Ok();
}

// ---- The record store

SecondOutcome AddRecord(SecondContext& ctx, const AltFrame& f) {
  std::vector<int64_t> n;
  if (f.fields.size() < 3 || !HasShape({f.fields.begin(), f.fields.begin() + 3}, "bbi")) {
    return Refuse(e::kFields);
  }
  const AltFrame head{f.code, {f.fields.begin(), f.fields.begin() + 3}};
  if (!ReadNumbers(head, "bbi", &n)) return Refuse(e::kValue);
  const std::string_view shape = RecordShape(n[0]);
  if (shape.empty()) return Refuse(e::kRecordKind);
  const AltFrame slots{f.code, {f.fields.begin() + 3, f.fields.end()}};
  std::vector<int64_t> values;
  if (!HasShape(slots.fields, shape)) return Refuse(e::kFields);
  if (!ReadNumbers(slots, shape, &values)) return Refuse(e::kValue);
  ctx.s.records[{int(n[0]), n[2]}] = slots.fields;
  return Ok();
}

SecondOutcome GetRecord(SecondContext& ctx, const AltFrame& f) {
  std::vector<int64_t> n;
  if (!HasShape(f.fields, "bi")) return Refuse(e::kFields);
  if (!ReadNumbers(f, "bi", &n)) return Refuse(e::kValue);
  if (RecordShape(n[0]).empty()) return Refuse(e::kRecordKind);
  const auto found = ctx.s.records.find({int(n[0]), n[1]});
  if (found == ctx.s.records.end()) return Refuse(e::kNoRecord);
  return {0, WriteAltBody("$r", found->second)};
}

// ---- Status and totals

// Bytes: operator logged in, transaction open, its lines, last error, rates defined, options
// set. Texts: operator, device, version, serial number. Numbers: transactions, cancelled, lines
// sold, records stored, the open transaction's amount due, cash in the drawer, messages sent.
SecondOutcome Status(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "")) return Refuse(e::kFields);
  const SecondState& s = ctx.s;
  const Transaction* t = s.transaction ? &*s.transaction : nullptr;
  const auto defined = std::count_if(s.rates.begin(), s.rates.end(),
                                     [](const std::optional<int64_t>& r) { return r.has_value(); });
  auto text = [](auto v) { return std::to_string(v); };
  return {0, WriteAltBody("$s",
                          {text(s.op ? 1 : 0), text(t ? 1 : 0),
                           text(t ? std::min<size_t>(t->lines.size(), 255) : 0), text(s.lastError),
                           text(defined), text(std::min<size_t>(s.options.size(), 255)),
                           s.op.value_or(""), "VIRTUAL-I", "1.00", s.serial, text(s.transactions),
                           text(s.cancelled), text(s.linesSold), text(s.records.size()),
                           text(t ? t->Due() : 0), text(s.cash), text(s.messagesSent)},
                          "bbbbbbttttiiiiiii")};
}

// The day's totals by VAT letter, without their point.
SecondOutcome Totals(SecondContext& ctx, const AltFrame& f) {
  if (!HasShape(f.fields, "")) return Refuse(e::kFields);
  std::vector<std::string> texts;
  for (int64_t total : ctx.s.totals) texts.push_back(std::to_string(total));
  return {0, WriteAltBody("$t", texts, "aaaaaaa")};
}

struct Entry {
  std::string_view code;
  SecondHandler handler;
};
constexpr Entry kHandlers[] = {
    {"*i", Login},     {"*q", Logout},    {"#y", SetOption}, {"#v", SetVat}, {"*t", Header},
    {"*l", Line},      {"*b", Item},      {"*s", Discount},  {"*e", End},    {"*x", Exit},
    {"#r", AddRecord}, {"$r", GetRecord}, {"$s", Status},    {"$t", Totals},
};

}  // namespace

SecondHandler FindSecondHandler(std::string_view code) {
  for (const Entry& e : kHandlers) {
    if (e.code == code) return e.handler;
  }
  return nullptr;
}

}  // namespace vprinter
