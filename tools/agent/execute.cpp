#include "execute.h"

#include <paragon/paragon.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "outcome.h"
#include "print.h"
#include "receipt.h"
#include "result.h"
#include "settlement.h"
#include "status.h"

namespace paragon::agent {

namespace {

using tools::Failure;

std::string Describe(ResultCode result) {
  return tools::DescribeResult(result, GetDeviceError());
}

void CancelOpenReceipt() {
  const ResultCode r = LBTREXITCAN(nullptr, nullptr);
  if (r != PARAGON_OK) throw Failure("cancelling the open receipt: " + Describe(r));
}

// Refused by the library before anything was sent: the same arguments never pass. The
// serializer's families carry the refused argument's index in their low bits; the library's own
// codes are small negative numbers that share the families' top bits.
bool ArgumentRefused(ResultCode result) {
  const uint32_t value = uint32_t(result);
  const bool family =
      (value & 0xF0000000u) >= uint32_t(PARAM_ERR_ACCESS) && (value & 0x0FFFFFFFu) < 0x10000u;
  return family || result == PARAGON_ERR_ARGUMENT || result == PARAGON_ERR_PAIR ||
         result == PARAGON_ERR_FRAME_TOO_LONG;
}

PrinterReading ReadPrinterPatiently() {
  for (int tries = 1;; ++tries) {
    try {
      return ReadPrinter();
    } catch (const Failure&) {
      if (tries == kSettleTries) throw;
      std::this_thread::sleep_for(kQuietPause);
    }
  }
}

JobEnd Held(HeldReason reason, const std::string& message, bool keepAttempt = false) {
  return {JobState::kHeld, message, false, keepAttempt, reason};
}

const char* const kOperatorDecides =
    "; check the paper roll for it, then mark it printed, print it again or discard it";

// The outcome of an attempt whose answer was lost, from the snapshot taken before it. The
// printer not answering leaves the attempt queued, ahead of every other job, until it does.
JobEnd SettleAttempt(int64_t counterBefore, const std::vector<int64_t>& totalsBefore,
                     const std::vector<int64_t>& receipt, const std::string& what, int attempts) {
  const std::string lead = what.empty() ? "" : what + "; ";
  PrinterReading now;
  try {
    now = ReadPrinterPatiently();
    if (now.receiptOpen) {
      CancelOpenReceipt();
      now = ReadPrinter();
      if (now.receiptOpen) throw Failure("the receipt is still open after its cancel");
    }
  } catch (const Failure& e) {
    return {JobState::kQueued, lead + "whether the receipt printed is not known yet: " + e.what(),
            true, true};
  }
  const Settlement s = Compare(counterBefore, totalsBefore, now, receipt);
  switch (s.verdict) {
    case Verdict::kPrinted:
      return {JobState::kPrinted, lead + "settled: " + s.why, false, false};
    case Verdict::kNotPrinted:
      if (attempts >= kMaxAttempts)
        return Held(HeldReason::kNotPrinted, lead + "not printed: " + s.why);
      return {JobState::kQueued, lead + "not printed (" + s.why + "), printing again", false,
              false};
    case Verdict::kUnknown:
      break;
  }
  return Held(HeldReason::kUnknown,
              lead + "whether the receipt printed is unknown (" + s.why + ")" + kOperatorDecides,
              true);
}

// A command refused inside the receipt: PrintReceipt cancelled the receipt at once. The status,
// read against the snapshot, confirms it did not print: a frame the library had to send again
// may have been carried out the first time and refused only the second. A receipt the printer
// cannot cancel now (paper out) stays open and is cancelled before the next one begins.
JobEnd Refused(int64_t counterBefore, const std::vector<int64_t>& totalsBefore,
               const std::vector<int64_t>& receipt, const std::string& what, bool argument,
               int attempts) {
  PrinterReading now;
  try {
    now = ReadPrinterPatiently();
    if (now.receiptOpen) {
      (void)LBTREXITCAN(nullptr, nullptr);
      now = ReadPrinter();
    }
  } catch (const Failure&) {
    return SettleAttempt(counterBefore, totalsBefore, receipt, what, attempts);
  }
  const Settlement s = Compare(counterBefore, totalsBefore, now, receipt);
  if (s.verdict == Verdict::kNotPrinted) {
    const std::string open = now.receiptOpen ? ", the receipt stays open until the next one" : "";
    return Held(argument ? HeldReason::kCannotPrint : HeldReason::kNotPrinted,
                what + "; not printed (" + s.why + open + "); " +
                    (argument ? "it cannot print as it is" : "retry prints it afresh"));
  }
  return SettleAttempt(counterBefore, totalsBefore, receipt, what, attempts);
}

// A printed job, with what the printer tells of it in the journal; a job printed stays printed
// when that cannot be read.
JobEnd Printed(const Job& job, Journal& journal,
               const std::function<nlohmann::ordered_json()>& readResult) {
  try {
    journal.SetResult(job.id, readResult().dump());
  } catch (const Failure& e) {
    return {JobState::kPrinted,
            std::string("printed; what the printer tells of it cannot be read: ") + e.what(), false,
            false};
  }
  return {JobState::kPrinted, "", false, false};
}

JobEnd Receipt(const Job& job, Journal& journal,
               std::optional<tools::FiscalStatus>* fiscalAfter) {
  const nlohmann::json body = nlohmann::json::parse(job.body);
  const tools::Receipt receipt = tools::ParseReceipt(body.at("receipt").dump());
  const std::vector<int64_t> totals = tools::TotalsByLetter(receipt);
  if (job.counterBefore) {
    // Never settled from a snapshot another job's attempt has outdated: its numbers would take
    // that job's receipt for this one's.
    if (job.snapshotOutdated) {
      return Held(HeldReason::kUnknown,
                  "whether the receipt printed is unknown: other jobs reached the printer since" +
                      std::string(kOperatorDecides),
                  true);
    }
    const JobEnd settled =
        SettleAttempt(*job.counterBefore, job.totalsBefore, totals, "", job.attempts);
    if (settled.state != JobState::kQueued || settled.keepAttempt) return settled;
  }
  PrinterReading before;
  try {
    before = ReadPrinter();
    if (before.receiptOpen) {
      // Left by an attempt refused earlier: this agent owns the printer.
      const ResultCode r = LBTREXITCAN(nullptr, nullptr);
      if (r == PARAGON_ERR_DEVICE) {
        return Held(HeldReason::kNotPrinted,
                    "not printed, nothing was sent: the receipt left open cannot be cancelled: " +
                        Describe(r));
      }
      if (r != PARAGON_OK) throw Failure("cancelling the open receipt: " + Describe(r));
      before = ReadPrinter();
    }
  } catch (const Failure& e) {
    return {JobState::kQueued, std::string("waiting for the printer: ") + e.what(), true, false};
  }
  try {
    tools::CheckAgainstPrinter(receipt, before.facts);
  } catch (const tools::ReceiptError& e) {
    return Held(HeldReason::kCannotPrint,
                std::string("not printed, nothing was sent: ") + e.what());
  }
  journal.BeginAttempt(job.id, before.counter, before.totals);
  const tools::PrintOutcome outcome = tools::PrintReceipt(receipt, before.facts);
  if (outcome.result == PARAGON_OK) {
    return Printed(job, journal, [&] {
      return tools::ReadReceiptResult(before.status, receipt, fiscalAfter);
    });
  }
  const std::string what =
      outcome.step + ": " + tools::DescribeResult(outcome.result, outcome.deviceError);
  if (outcome.result == PARAGON_ERR_DEVICE || ArgumentRefused(outcome.result)) {
    return Refused(before.counter, before.totals, totals, what,
                   outcome.result != PARAGON_ERR_DEVICE, job.attempts + 1);
  }
  return SettleAttempt(before.counter, before.totals, totals, what, job.attempts + 1);
}

// Reports and cash movements leave no counter this agent reads, so one interrupted at the
// printer is held for the operator rather than run again.
JobEnd Other(const Job& job, Journal& journal) {
  if (job.counterBefore) {
    return Held(
        HeldReason::kUnknown,
        "interrupted at the printer; whether it was carried out is unknown: check the paper "
        "roll, then mark it printed, run it again or discard it");
  }
  const nlohmann::json body = nlohmann::json::parse(job.body);
  tools::FiscalStatus before;  // the day a daily report closes
  try {
    before = tools::ReadFiscalStatus();
  } catch (const Failure& e) {
    return {JobState::kQueued, std::string("waiting for the printer: ") + e.what(), true, false};
  }
  journal.BeginAttempt(job.id, 0, {});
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
  if (r == PARAGON_ERR_DEVICE) return Held(HeldReason::kNotPrinted, Describe(r));
  return Held(HeldReason::kUnknown,
              Describe(r) + "; whether it was carried out is unknown: check the printer, then " +
                  "retry or discard");
}

}  // namespace

JobEnd Execute(const Job& job, Journal& journal,
               std::optional<tools::FiscalStatus>* fiscalAfter) {
  try {
    return job.kind == "receipt" ? Receipt(job, journal, fiscalAfter) : Other(job, journal);
  } catch (const JournalError&) {
    throw;
  } catch (const std::exception& e) {
    // A stored job that no longer passes the receipt's check: nothing was sent.
    return Held(HeldReason::kCannotPrint, e.what());
  }
}

}  // namespace paragon::agent
