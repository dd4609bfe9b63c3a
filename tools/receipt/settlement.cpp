/*
 * Settles whether a receipt was printed by comparing two readings of the printer. ReadPrinter
 * turns the printer's state into numbers, SnapshotOf keeps the counter and the totals, and the two
 * JSON functions carry them to a later Compare with a fresh reading. Amounts are whole hundredths
 * throughout, and the index in a vector is the letter: 0 is A.
 */
#include "receipt/settlement.h"

#include "receipt/decimal.h"
#include "receipt/engine_error.h"
#include "receipt/outcome.h"

namespace paragon::tools {

namespace {

// A letter past the end counts as zero, so that Compare can set vectors of different lengths side
// by side.
int64_t At(const std::vector<int64_t>& values, size_t i) {
  return i < values.size() ? values[i] : 0;
}

// Letters at zero are left out: {1000, 0, 234} reads "A 10.00, C 2.34".
std::string Amounts(const std::vector<int64_t>& byLetter) {
  std::string text;
  for (size_t i = 0; i < byLetter.size(); ++i) {
    if (byLetter[i] == 0) continue;
    text +=
        std::string(text.empty() ? "" : ", ") + char('A' + i) + " " + FormatDecimal(byLetter[i], 2);
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace

PrinterReading ReadPrinter() {
  PrinterReading r;
  r.state = ReadState();
  r.health = Assess(r.state);
  const FiscalStatus& status = r.state.fiscal;
  r.counter = status.lastReceipt;
  // Taken from the judged condition, so an open receipt shown by either ENQ or the status byte is
  // enough.
  r.receiptOpen = r.health.Has("receipt_open");
  for (const std::string& amount : status.totals) {
    // A total that does not parse stops the reading: taken as zero, it would look like a movement
    // in Compare.
    const auto units = ParseSignedDecimal(amount, 2);
    if (!units) throw Failure("the status request's day total \"" + amount + "\" is no amount");
    r.totals.push_back(*units);
  }
  r.facts.rates = status.rates;
  r.facts.newGeneration = status.newGeneration;
  return r;
}

Snapshot SnapshotOf(const PrinterReading& reading) {
  return {reading.counter, reading.totals};
}

nlohmann::ordered_json SnapshotJson(const Snapshot& snapshot) {
  nlohmann::ordered_json totals = nlohmann::ordered_json::object();
  for (size_t i = 0; i < snapshot.totals.size(); ++i) {
    totals[std::string(1, char('A' + i))] = FormatDecimal(snapshot.totals[i], 2);
  }
  return {{"receipt_counter", snapshot.counter}, {"totals", totals}};
}

Snapshot SnapshotFromJson(const nlohmann::json& json) {
  Snapshot out;
  // The key is looked for before it is read, because [] on a const JSON object requires it to
  // exist.
  if (!json.is_object() || !json.contains("receipt_counter") ||
      !json["receipt_counter"].is_number_integer()) {
    Invalid("snapshot.receipt_counter", "must be the receipt counter read before the receipt");
  }
  out.counter = json["receipt_counter"].get<int64_t>();
  const auto totals = json.find("totals");
  if (totals == json.end() || !totals->is_object()) {
    Invalid("snapshot.totals", "must be the day's totals by letter read before the receipt");
  }
  for (const auto& [letter, amount] : totals->items()) {
    const std::string where = "snapshot.totals." + letter;
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'G') Invalid(where, "no letter A-G");
    const auto units =
        amount.is_string() ? ParseSignedDecimal(amount.get<std::string>(), 2) : std::nullopt;
    if (!units) Invalid(where, "must be an amount such as \"4.50\"");
    const size_t i = size_t(letter[0] - 'A');
    // Letters may be left out: "C" alone at "1.50" gives {0, 0, 150}, with A and B filled as zero.
    if (out.totals.size() <= i) out.totals.resize(i + 1);
    out.totals[i] = *units;
  }
  return out;
}

Settlement Compare(const Snapshot& before, const PrinterReading& now,
                   const std::vector<int64_t>& receipt) {
  const int64_t receipts = now.counter - before.counter;
  if (receipts == 0) return {Verdict::kNotPrinted, "the printer's receipt counter did not move"};
  const size_t letters = std::max({before.totals.size(), now.totals.size(), receipt.size()});
  std::vector<int64_t> moved(letters);
  bool unchanged = true, same = true;
  for (size_t i = 0; i < letters; ++i) {
    // Every letter has to agree, also one the receipt does not use: a movement in B rules out a
    // receipt of A alone.
    moved[i] = At(now.totals, i) - At(before.totals, i);
    unchanged = unchanged && moved[i] == 0;
    same = same && moved[i] == At(receipt, i);
  }
  // With the counter going from 7 to 8 and a receipt of A 10.00, A going from 4.50 to 14.50 moves
  // by 1000 and means printed. A still at 4.50 means cancelled. A at 12.50, or a counter at 9,
  // fits neither test and falls through to unknown.
  if (receipts == 1 && same) return {Verdict::kPrinted, "the printer booked it"};
  if (receipts == 1 && unchanged) {
    return {Verdict::kNotPrinted, "the receipt was cancelled at the printer"};
  }
  return {Verdict::kUnknown, "the receipt counter went from " + std::to_string(before.counter) +
                                 " to " + std::to_string(now.counter) +
                                 " and the day's totals by " + Amounts(moved) +
                                 "; this receipt is " + Amounts(receipt)};
}

}  // namespace paragon::tools
