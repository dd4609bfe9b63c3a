/*
 * Turns a JSON job into a checked Job and describes a Job for a preview. ParseJob finds the kind,
 * refuses unknown fields, then hands the known ones to readers that throw through Invalid with the
 * field's name. The constant table kKinds feeds the name lookups, the kind lists and the error
 * texts. Agent requests take a step before that: ClientIdProblem checks the id, and AgentJob
 * copies the job's own fields into the shape ParseJob takes.
 */
#include "receipt/job.h"

#include <cstdio>

#include "receipt/check.h"
#include "receipt/decimal.h"
#include "receipt/engine_error.h"
#include "receipt/receipt_json.h"
#include "receipt/text.h"

namespace paragon::tools {

namespace {

using Json = nlohmann::json;

// The header the printer keeps above every document, in its bytes.
constexpr size_t kHeaderBytes = 210;
// VAT letters A to G; RatesIn takes its upper bound from this.
constexpr int kLetters = 7;

// Each JobKind needs a row here, or Info describes it as the first one. The order shows outside:
// AgentKindNames and the error for an unknown kind list the names as they stand here.
const std::vector<KindInfo> kKinds = {
    {JobKind::kReceipt, "receipt", "receipt",
     "receipt_number, printed_at, total, change, vat_totals", true, false, "/receipts"},
    {JobKind::kCashIn, "cash_in", "amount", "printed_at, amount, drawer", true, false, "/cash/in"},
    {JobKind::kCashOut, "cash_out", "amount", "printed_at, amount, drawer", true, false,
     "/cash/out"},
    {JobKind::kDailyReport, "daily_report", "", "printed_at, day_totals, day_total, drawer", true,
     false, "/reports/daily"},
    {JobKind::kPeriodicReport, "periodic_report", "from, to", "printed_at", true, false, nullptr},
    {JobKind::kCashReport, "cash_report", "", "printed_at, drawer", true, false, nullptr},
    {JobKind::kPrinterCheck, "printer_check", "", "status, printed_at", false, false, nullptr},
    {JobKind::kSetClock, "set_clock", "time", "", false, true, nullptr},
    {JobKind::kSetVatRates, "set_vat_rates", "vat_rates", "", false, true, nullptr},
    {JobKind::kSetHeader, "set_header", "header", "", false, true, nullptr},
};

// A misspelt field would otherwise be left out of the job without a word.
void OnlyFields(const Json& job, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : job.items()) {
    if (key == "kind") continue;
    bool found = false;
    for (std::string_view k : known) found = found || k == key;
    // Reading "kind" as a string relies on ParseJob having checked it before any call to this
    // function.
    if (!found) Invalid(key, "is not a field of a " + job["kind"].get<std::string>() + " job");
  }
}

// The reference points into job, so it is good only as long as that document lives.
const Json& Field(const Json& job, const char* key) {
  auto it = job.find(key);
  if (it == job.end()) Invalid(key, "is missing");
  return *it;
}

std::string Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Invalid(where, "must be a string");
  return value.get<std::string>();
}

int64_t Amount(const Json& value, const std::string& where) {
  const std::string text = Text(value, where);
  // ParseDecimal is asked for two decimals, so the amount is held in hundredths: "100.00" becomes
  // 10000.
  const auto units = ParseDecimal(text, 2);
  if (!units || *units == 0 || *units > kMaxAmount) {
    Invalid(where, "\"" + text + "\" is no amount such as \"100.00\" (above 0, at most " +
                       FormatDecimal(kMaxAmount, 2) + ")");
  }
  return *units;
}

bool ValidDay(int year, int month, int day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it serves as an index into kDays below.
  if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0;  // every year of 2000-2099 divisible by 4 is one
  // The table gives February 29 days and this cuts it to 28 outside leap years: 2024-02-29 passes,
  // 2023-02-29 does not.
  return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

Day DayIn(const Json& value, const std::string& where) {
  const std::string text = Text(value, where);
  Day d;
  char tail = 0;
  // The last %c catches trailing text: a fourth match makes the count differ from 3. The length
  // test refuses "2024-5-31", which has nine characters and which sscanf alone would take.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3 ||
      text.size() != 10 || !ValidDay(d.year, d.month, d.day)) {
    Invalid(where, "\"" + text + "\" is no day of the form 2024-05-31 (2000-2099)");
  }
  return d;
}

std::string TimeIn(const Json& value, const std::string& where) {
  const std::string text = Text(value, where);
  int y, mo, d, h, mi, s;
  char sep = 0, tail = 0;
  const bool parsed = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &y, &mo, &d, &sep, &h,
                                  &mi, &s, &tail) == 7;
  // A failed match is tested first, because it can leave some of the numbers unset. The tests
  // below zero are needed since %2d also reads "-1". A second of 60 is refused.
  if (!parsed || (sep != 'T' && sep != ' ') || text.size() != 19 || !ValidDay(y, mo, d) || h > 23 ||
      mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
    Invalid(where, "\"" + text + "\" is no time of the form 2024-05-31T14:05:00 (2000-2099)");
  }
  std::string out = text;
  // Both separators are accepted, but the job holds one form: "2024-05-31 14:05:00" is stored with
  // a T at index 10.
  out[10] = 'T';
  return out;
}

std::vector<std::optional<std::string>> RatesIn(const Json& value) {
  if (!value.is_object() || value.empty()) {
    Invalid("vat_rates", "must be an object of letters, e.g. {\"A\": \"23.00\", \"B\": null}");
  }
  std::vector<std::optional<std::string>> rates;
  for (const auto& [letter, rate] : value.items()) {
    const std::string where = "vat_rates." + letter;
    // 'A' + 7 is 'H', the first letter refused. Lower-case letters are refused too.
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] >= 'A' + kLetters) {
      Invalid(where, "the letters are A to G");
    }
    const size_t i = size_t(letter[0] - 'A');
    // The list grows to the highest letter named, and gaps stay empty just as null does: {"A":
    // "23.00", "C": "5.00"} gives three entries with B switched off.
    if (rates.size() <= i) rates.resize(i + 1);
    if (rate.is_null()) continue;  // switched off
    const auto units = ParseDecimal(Text(rate, where), 2);
    // Rates are in hundredths of a percent here, so 10000 is 100.00 and "23.00" is 2300.
    if (!units || *units > 10000) Invalid(where, "must be a rate from 0.00 to 100.00, or null");
    rates[i] = FormatDecimal(*units, 2);
  }
  return rates;
}

std::string HeaderIn(const Json& value) {
  std::string bytes;
  try {
    bytes = ToPrinterText(Text(value, "header"));
  } catch (const TextError& e) {
    // A text that cannot be converted is reported like other faulty input, under the field's name.
    Invalid("header", e.what());
  }
  // True for an empty text as well as for one of spaces and line breaks alone.
  if (bytes.find_first_not_of(" \n") == std::string::npos) Invalid("header", "is empty");
  // The limit is compared after the conversion, as it counts the printer's bytes and not those of
  // the UTF-8 input.
  if (bytes.size() > kHeaderBytes) {
    Invalid("header", "has " + std::to_string(bytes.size()) +
                          " characters on the printer, at most " + std::to_string(kHeaderBytes) +
                          " fit");
  }
  return bytes;
}

}  // namespace

const std::vector<KindInfo>& JobKinds() {
  return kKinds;
}

const KindInfo& Info(JobKind kind) {
  for (const KindInfo& k : kKinds) {
    if (k.kind == kind) return k;
  }
  // Keeps the returned reference valid for a kind without a row; the caller then gets the
  // receipt's entry.
  return kKinds.front();
}

// The match is exact, case included; ParseJob relies on the empty result to refuse a kind.
std::optional<JobKind> KindNamed(std::string_view name) {
  for (const KindInfo& k : kKinds) {
    if (name == k.name) return k.kind;
  }
  return std::nullopt;
}

std::vector<std::string> AgentKindNames() {
  std::vector<std::string> names;
  for (const KindInfo& k : kKinds) {
    // The endpoint is what marks a kind as the agent's, so giving a row one also adds its name to
    // this list.
    if (k.endpoint) names.push_back(k.name);
  }
  return names;
}

std::string ClientIdProblem(const nlohmann::json& request) {
  const auto it = request.find("client_id");
  if (it == request.end() || !it->is_string() || it->get<std::string>().empty() ||
      it->get<std::string>().size() > kLongestClientId) {
    return "\"client_id\": a string of 1 to " + std::to_string(kLongestClientId) +
           " characters is required";
  }
  for (char c : it->get<std::string>()) {
    // The cast matters where char is signed: without it the bytes of UTF-8 letters, 0x80 and
    // above, would be negative and pass for control characters.
    if (uint8_t(c) < 0x20 || c == 0x7F) return "\"client_id\": no control characters";
  }
  return {};
}

nlohmann::json AgentJob(const std::string& kind, const nlohmann::json& request) {
  nlohmann::json job = {{"kind", kind}};
  // Both fields are copied whatever the kind is, so an "amount" sent with a receipt reaches
  // ParseJob and is refused there. Other fields, the client id among them, are dropped, as
  // OnlyFields would refuse them.
  for (const char* field : {"receipt", "amount"}) {
    if (request.contains(field)) job[field] = request[field];
  }
  return job;
}

std::string AgentKindList() {
  const std::vector<std::string> names = AgentKindNames();
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first, and the last name gets " or ": two names
    // give "a or b", without a comma.
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

// In each case OnlyFields runs before Field, so a misspelt "amout" is reported by its own name and
// not as a missing "amount". A new kind must keep that order.
Job ParseJob(const Json& doc) {
  if (!doc.is_object()) Invalid("", "the job must be a JSON object");
  const Json& kindName = Field(doc, "kind");
  std::string names;
  for (const KindInfo& k : kKinds) names += std::string(names.empty() ? "" : ", ") + k.name;
  if (!kindName.is_string() || !KindNamed(kindName.get<std::string>())) {
    Invalid("kind", "must be one of " + names);
  }
  Job job;
  job.kind = *KindNamed(kindName.get<std::string>());
  switch (job.kind) {
    case JobKind::kReceipt:
      OnlyFields(doc, {"receipt"});
      job.receipt = ReceiptFromJson(Field(doc, "receipt"));
      break;
    case JobKind::kCashIn:
    case JobKind::kCashOut:
      OnlyFields(doc, {"amount"});
      job.amount = Amount(Field(doc, "amount"), "amount");
      break;
    case JobKind::kPeriodicReport:
      OnlyFields(doc, {"from", "to"});
      job.from = DayIn(Field(doc, "from"), "from");
      job.to = DayIn(Field(doc, "to"), "to");
      // Compares year, then month, then day. Equal days pass, so a report may cover a single day.
      if (std::tie(job.to.year, job.to.month, job.to.day) <
          std::tie(job.from.year, job.from.month, job.from.day)) {
        Invalid("to", "is before \"from\"");
      }
      break;
    case JobKind::kSetClock:
      OnlyFields(doc, {"time"});
      job.time = TimeIn(Field(doc, "time"), "time");
      break;
    case JobKind::kSetVatRates:
      OnlyFields(doc, {"vat_rates"});
      job.rates = RatesIn(Field(doc, "vat_rates"));
      break;
    case JobKind::kSetHeader:
      OnlyFields(doc, {"header"});
      job.header = HeaderIn(Field(doc, "header"));
      break;
    case JobKind::kDailyReport:
    case JobKind::kCashReport:
    case JobKind::kPrinterCheck:
      // The empty list refuses each field except "kind".
      OnlyFields(doc, {});
      break;
  }
  return job;
}

Job ParseJob(std::string_view json) {
  // With exceptions switched off, a syntax error yields a discarded value, which becomes an
  // EngineError like the other faults.
  const Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded()) Invalid("", "not valid JSON");
  return ParseJob(doc);
}

nlohmann::ordered_json Describe(const Job& job) {
  nlohmann::ordered_json out = {{"kind", Info(job.kind).name}};
  if (job.kind == JobKind::kCashIn || job.kind == JobKind::kCashOut) {
    out["amount"] = FormatDecimal(job.amount, 2);
  }
  // The remaining keys come from the receipt, which other kinds leave at its default.
  if (job.kind != JobKind::kReceipt) return out;
  const Receipt& r = job.receipt;
  out["total"] = FormatDecimal(Sales(r), 2);
  out["due"] = FormatDecimal(Due(r), 2);
  nlohmann::ordered_json byLetter = nlohmann::ordered_json::object();
  const std::vector<int64_t> totals = TotalsByLetter(r);
  for (size_t i = 0; i < totals.size(); ++i) {
    // Index 0 is letter A. A letter whose total is zero is left out of the object.
    if (totals[i] != 0) byLetter[std::string(1, char('A' + i))] = FormatDecimal(totals[i], 2);
  }
  out["vat_totals"] = byLetter;
  out["printed"] = PrintedTexts(r);
  return out;
}

}  // namespace paragon::tools
