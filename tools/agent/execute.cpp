#include "execute.h"

#include <paragon/paragon.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "decimal.h"
#include "outcome.h"
#include "print.h"
#include "receipt.h"
#include "result.h"
#include "status.h"

namespace paragon::agent {

namespace {

using tools::Failure;

// What the status request tells about receipts.
struct Counters {
  int64_t counter = 0;  // the last receipt's number
  int64_t total = 0;    // the day's sales, hundredths
  bool receiptOpen = false;
  tools::FiscalStatus status;  // as it was read
};

Counters ReadCounters() {
  const tools::FiscalStatus status = tools::ReadFiscalStatus();
  Counters c;
  c.status = status;
  c.counter = status.lastReceipt;
  c.receiptOpen = status.bytes[1] != 0;
  for (const std::string& amount : status.totals) {
    const auto units = tools::ParseDecimal(amount, 2);
    if (!units) throw Failure("the status request's day total \"" + amount + "\" is no amount");
    c.total += *units;
  }
  return c;
}

std::string Describe(ResultCode result) {
  return tools::DescribeResult(result, GetDeviceError());
}

void CancelOpenReceipt() {
  const ResultCode r = LBTREXITCAN(nullptr, nullptr);
  if (r != PARAGON_OK) throw Failure("cancelling the open receipt: " + Describe(r));
}

enum class Verdict { kPrinted, kNotPrinted, kUnknown };
struct Settlement {
  Verdict verdict;
  std::string why;
};

Counters ReadCountersPatiently() {
  for (int tries = 1;; ++tries) {
    try {
      return ReadCounters();
    } catch (const Failure&) {
      if (tries == kSettleTries) throw;
      std::this_thread::sleep_for(kQuietPause);
    }
  }
}

Settlement Settle(const Job& job, int64_t receiptTotal) {
  try {
    Counters now = ReadCountersPatiently();
    if (now.receiptOpen) {
      CancelOpenReceipt();
      return {Verdict::kNotPrinted, "the receipt was still open and has been cancelled"};
    }
    if (now.counter == *job.counterBefore) {
      return {Verdict::kNotPrinted, "the printer's receipt counter did not move"};
    }
    const int64_t moved = now.total - *job.totalBefore;
    if (moved == receiptTotal) return {Verdict::kPrinted, "the printer booked it"};
    if (moved == 0) return {Verdict::kNotPrinted, "the receipt was cancelled at the printer"};
    return {Verdict::kUnknown, "the receipt counter went from " +
                                   std::to_string(*job.counterBefore) + " to " +
                                   std::to_string(now.counter) + " and the day's sales by " +
                                   tools::FormatDecimal(moved, 2) + ", the receipt is " +
                                   tools::FormatDecimal(receiptTotal, 2)};
  } catch (const Failure& e) {
    return {Verdict::kUnknown, std::string("the printer cannot tell: ") + e.what()};
  }
}

JobEnd Held(const std::string& message) {
  return {JobState::kHeld, message, false};
}

// A printed job, with what the printer tells of it in the journal; a job printed stays printed
// when that cannot be read.
JobEnd Printed(const Job& job, Journal& journal,
               const std::function<nlohmann::ordered_json()>& readResult) {
  try {
    journal.SetResult(job.id, readResult().dump());
  } catch (const Failure& e) {
    return {JobState::kPrinted,
            std::string("printed; what the printer tells of it cannot be read: ") + e.what(),
            false};
  }
  return {JobState::kPrinted, "", false};
}

JobEnd Receipt(const Job& job, Journal& journal) {
  const nlohmann::json body = nlohmann::json::parse(job.body);
  const tools::Receipt receipt = tools::ParseReceipt(body.at("receipt").dump());
  const int64_t total = tools::Total(receipt);
  if (job.counterBefore) {
    const Settlement s = Settle(job, total);
    if (s.verdict == Verdict::kPrinted) return {JobState::kPrinted, "settled: " + s.why, false};
    if (s.verdict == Verdict::kUnknown) {
      return Held("whether the receipt printed is unknown (" + s.why +
                  "); check the paper, then retry or discard");
    }
  }
  Counters before;
  try {
    before = ReadCounters();
    if (before.receiptOpen) {
      CancelOpenReceipt();  // left by someone else: this agent owns the printer
      before = ReadCounters();
    }
  } catch (const Failure& e) {
    return {JobState::kQueued, std::string("waiting for the printer: ") + e.what(), true};
  }
  Job attempt = job;
  attempt.counterBefore = before.counter;
  attempt.totalBefore = before.total;
  journal.BeginAttempt(job.id, before.counter, before.total);
  const tools::PrintOutcome outcome = tools::PrintReceipt(receipt);
  if (outcome.result == PARAGON_OK) {
    return Printed(job, journal, [&] { return tools::ReadReceiptResult(before.status, receipt); });
  }
  const std::string what =
      outcome.step + ": " + tools::DescribeResult(outcome.result, outcome.deviceError);
  if (outcome.result == PARAGON_ERR_DEVICE) return Held(what);
  const Settlement s = Settle(attempt, total);
  switch (s.verdict) {
    case Verdict::kPrinted:
      return {JobState::kPrinted, what + "; settled: " + s.why, false};
    case Verdict::kNotPrinted:
      if (job.attempts + 1 >= kMaxAttempts) return Held(what + "; not printed: " + s.why);
      return {JobState::kQueued, what + "; not printed (" + s.why + "), printing again", false};
    case Verdict::kUnknown:
      break;
  }
  return Held(what + "; whether the receipt printed is unknown (" + s.why +
              "); check the paper, then retry or discard");
}

// Reports and cash movements leave no counter this agent reads, so one interrupted at the
// printer is held for the operator rather than run again.
JobEnd Other(const Job& job, Journal& journal) {
  if (job.counterBefore) {
    return Held(
        "interrupted at the printer; whether it was carried out is unknown: check the "
        "printer, then retry or discard");
  }
  const nlohmann::json body = nlohmann::json::parse(job.body);
  tools::FiscalStatus before;  // the day a daily report closes
  try {
    before = tools::ReadFiscalStatus();
  } catch (const Failure& e) {
    return {JobState::kQueued, std::string("waiting for the printer: ") + e.what(), true};
  }
  journal.BeginAttempt(job.id, 0, 0);
  ResultCode r = PARAGON_OK;
  if (job.kind == "daily_report") {
    const DayRepArgs args{};
    r = LBDAYREP(&args);
  } else {
    const std::string amount = body.at("amount").get<std::string>();
    CashMoveArgs args{};
    args.amount = {nullptr, amount.c_str()};
    r = job.kind == "cash_in" ? LBINCCSH(&args) : LBDECCSH(&args);
  }
  if (r == PARAGON_OK) {
    if (job.kind == "daily_report") {
      return Printed(job, journal, [&] { return tools::ReadDailyReportResult(before); });
    }
    return Printed(job, journal,
                   [&] { return tools::ReadCashResult(body.at("amount").get<std::string>()); });
  }
  if (r == PARAGON_ERR_DEVICE) return Held(Describe(r));
  return Held(Describe(r) + "; whether it was carried out is unknown: check the printer, then " +
              "retry or discard");
}

}  // namespace

JobEnd Execute(const Job& job, Journal& journal) {
  try {
    return job.kind == "receipt" ? Receipt(job, journal) : Other(job, journal);
  } catch (const JournalError&) {
    throw;
  } catch (const std::exception& e) {
    // A text the printer's code page cannot hold, a malformed stored job: nothing was sent.
    return Held(e.what());
  }
}

}  // namespace paragon::agent
