#include "receipt/engine.h"

#include <paragon/paragon.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "receipt/decimal.h"
#include "receipt/engine_error.h"
#include "receipt/outcome.h"
#include "receipt/print.h"
#include "receipt/result.h"
#include "system/port_problem.h"

namespace paragon::tools {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// After an exchange that failed, the printer may still be sending answers to requests nobody
// waits for any more: a request sent then reads an old answer and fails at once. Asking whether
// a receipt printed is tried so many times, this far apart, before the answer is "unknown".
constexpr std::chrono::milliseconds kQuietPause{2000};
constexpr int kSettleTries = 3;
// ENQ is answered at once by a printer that is on; each query waits one second.
constexpr int kProbeQueries = 2;

// ---- the time-out policy: the driver asks one process-wide function ----------------------

std::atomic<int> waitSeconds{0};
std::atomic<Clock::rep> firstAsked{0};                   // 0: not asked in this call yet
std::atomic<const std::atomic<bool>*> running{nullptr};  // the running call's stop request

constexpr int kWaitAgain = 6, kGiveUp = 2;  // the dialog's Yes, and Cancel

int PARAGON_CDECL AnswerSilence() {
  const std::atomic<bool>* stop = running.load();
  if (stop != nullptr && stop->load()) return kGiveUp;
  const Clock::rep now = Clock::now().time_since_epoch().count();
  Clock::rep first = 0;
  firstAsked.compare_exchange_strong(first, now);
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
      Clock::duration(now - (first ? first : now)));
  return waited.count() < waitSeconds.load() ? kWaitAgain : kGiveUp;
}

// ---- failures --------------------------------------------------------------------------

EngineError FromFailure(const Failure& f, Outcome outcome = Outcome::kNotPrinted) {
  EngineError e(KindOfResult(f.result()), f.what(), outcome);
  e.code = f.result();
  return e;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// What the printer's state read after a failure adds to it: its conditions, and the paper
// named as such when it has run out, which is what the person at the till must act on.
[[noreturn]] void Fail(EngineError e, const PrinterReading* now) {
  if (now != nullptr) {
    e.conditions = now->health.conditions;
    if (now->health.Has("paper_out") && e.kind != ErrorKind::kInvalid) {
      e.kind = ErrorKind::kPaperOut;
      e.message = "the paper has run out: put in a new roll; " + e.message;
    }
  }
  throw e;
}

PrinterReading ReadPatiently() {
  for (int tries = 1;; ++tries) {
    try {
      return ReadPrinter();
    } catch (const Failure&) {
      if (tries == kSettleTries) throw;
      std::this_thread::sleep_for(kQuietPause);
    }
  }
}

std::string Amount(int64_t units) {
  return FormatDecimal(units, 2);
}

Json ByLetter(const std::vector<int64_t>& amounts) {
  Json out = Json::object();
  for (size_t i = 0; i < amounts.size(); ++i) {
    if (amounts[i] != 0) out[std::string(1, char('A' + i))] = Amount(amounts[i]);
  }
  return out;
}

Json ClockOrNull() {
  try {
    return ReadPrinterClock();
  } catch (const Failure&) {
    return nullptr;
  }
}

// What a printed receipt moved, from the snapshot before it and a reading after it; without a
// reading (the printer no longer answers) what the receipt itself says, and no number.
Json ReceiptResult(const Receipt& receipt, const Snapshot& before, const PrinterReading* after) {
  std::vector<int64_t> moved = TotalsByLetter(receipt);
  if (after != nullptr) {
    for (size_t i = 0; i < moved.size(); ++i) {
      const int64_t was = i < before.totals.size() ? before.totals[i] : 0;
      moved[i] = i < after->totals.size() ? after->totals[i] - was : 0;
    }
  }
  int64_t total = 0;
  for (int64_t m : moved) total += m;
  // Change comes only out of cash; deposits are due besides the sales.
  const int64_t dueInCash = std::max<int64_t>(0, Due(receipt) - NonCash(receipt));
  const int64_t change = receipt.cash ? std::max<int64_t>(0, *receipt.cash - dueInCash) : 0;
  return {{"receipt_number", after ? Json(after->counter) : Json(nullptr)},
          {"printed_at", after ? ClockOrNull() : Json(nullptr)},
          {"total", Amount(total)},
          {"change", Amount(change)},
          {"vat_totals", ByLetter(moved)}};
}

// Cancels the receipt open at the printer and reads the state again.
PrinterReading CancelOpen(const PrinterReading& now) {
  if (!now.receiptOpen) return now;
  (void)LBTREXITCAN(nullptr, nullptr);
  return ReadPrinter();
}

}  // namespace

// ---- the port --------------------------------------------------------------------------

PortOptions ParsePortOptions(const nlohmann::json& json) {
  if (!json.is_object()) Invalid("", "the options must be a JSON object");
  PortOptions o;
  for (const auto& [key, value] : json.items()) {
    if (key == "port" && value.is_string()) {
      o.port = value.get<std::string>();
    } else if (key == "baud" && value.is_number_integer() && value.get<int64_t>() > 0 &&
               value.get<int64_t>() <= 921600) {
      o.baud = value.get<int>();
    } else if (key == "log" && (value.is_string() || value.is_null())) {
      o.log = value.is_string() ? value.get<std::string>() : "";
    } else if (key == "wait_seconds" && value.is_number_integer() && value.get<int64_t>() >= 0 &&
               value.get<int64_t>() <= 3600) {
      o.waitSeconds = value.get<int>();
    } else if (key == "probe" && value.is_boolean()) {
      o.probe = value.get<bool>();
    } else {
      Invalid(key, key == "port" || key == "baud" || key == "log" || key == "wait_seconds" ||
                           key == "probe"
                       ? "has a value out of range or of the wrong type"
                       : "is not an option");
    }
  }
  if (o.port.empty()) Invalid("port", "is missing");
  return o;
}

void AnswerSilenceBy(int seconds) {
  waitSeconds = seconds;
  (void)SetTimeoutDialogFunc(&AnswerSilence);
}

std::unique_ptr<Engine> Engine::Open(const PortOptions& o) {
  AnswerSilenceBy(o.waitSeconds);
  if (!o.log.empty()) Require(Port_LoggingStart(o.log.c_str()), "traffic log " + o.log);
  const ResultCode opened = Port_Open(o.port.c_str(), o.baud);
  if (opened != PARAGON_OK) {
    if (!o.log.empty()) (void)Port_LoggingStop();
    EngineError e = FromResult(opened, 0, o.port);
    e.kind = ErrorKind::kPort;
    // Refused settings at the opening are a device that is no working serial line (under Wine,
    // a COM port whose link leads nowhere falls back to a serial device with nothing behind it).
    if (opened == PARAGON_ERR_PORT_OPEN || opened == PARAGON_ERR_PORT_SETTINGS) {
      e.message = sys::WhyPortCannotOpen(o.port);
    }
    if (opened == PARAGON_ERR_ARGUMENT) {
      e.message = o.port + ": a port is open in this process already; the driver drives one";
    }
    throw e;
  }
  auto engine = std::make_unique<Engine>();
  engine->ownsPort_ = true;
  if (!o.probe) return engine;
  ResultCode r = PARAGON_OK;
  for (int i = 0; i < kProbeQueries; ++i) {
    CashRegisterStatus status;
    r = GetStatus_CashRegister(&status);
    if (r == PARAGON_OK) return engine;
  }
  EngineError e(ErrorKind::kNoAnswer, NoAnswerText(o.port, r));
  e.code = r;
  throw e;  // the engine goes, and closes the port
}

Engine::~Engine() {
  if (ownsPort_) (void)Port_Close();  // also stops the traffic log
}

// ---- one call ----------------------------------------------------------------------------

// Makes the stop request the time-out policy's for the call, and clears it when the call ends:
// a request made between calls stops the next one before it sends anything.
struct Engine::Call {
  explicit Call(Engine& engine) : engine(engine) {
    engine.stateAfter_.reset();
    firstAsked = 0;
    running = &engine.stop_;
  }
  ~Call() {
    running = nullptr;
    engine.stop_ = false;
  }
  void StopIfAsked(const char* what) const {
    if (engine.stop_)
      throw EngineError(ErrorKind::kInterrupted,
                        std::string("interrupted ") + what + "; nothing was sent");
  }
  Engine& engine;
};

void Engine::Interrupt() {
  stop_ = true;
}

Json Engine::Status() {
  Call call(*this);
  PrinterState state;
  try {
    state = ReadState();
  } catch (const Failure& e) {
    if (KindOfResult(e.result()) == ErrorKind::kPort) throw FromFailure(e);
    return HealthObject(Offline());
  }
  return StateObject(state);
}

PrinterReading Engine::ReadyReading() {
  PrinterReading r;
  try {
    r = ReadPrinter();
    if (r.receiptOpen && leftReceiptOpen_) {
      // Ours, left open when the printer could not take the cancel (paper out).
      r = CancelOpen(r);
      leftReceiptOpen_ = r.receiptOpen;
    }
  } catch (const Failure& e) {
    throw FromFailure(e);
  }
  if (!r.health.ready) {
    EngineError e(ErrorKind::kNotReady, "the printer is not ready (" + Joined(r.health.conditions) +
                                            "); nothing was sent");
    e.receiptOpen = r.receiptOpen;
    Fail(e, &r);
  }
  // In the lower error modes the printer refuses without saying why.
  if (r.state.fiscal.bytes[4] < 2 && !errorModeSet_) {
    Require(LBSERM(3), "setting the error mode");
    errorModeSet_ = true;
  }
  return r;
}

Json Engine::Check(Job job) {
  Call call(*this);
  if (job.kind != JobKind::kReceipt) return Describe(job);
  PrinterReading r;
  try {
    r = ReadPrinter();
  } catch (const Failure& e) {
    throw FromFailure(e);
  }
  CheckAgainstPrinter(job.receipt, r.facts);
  return Describe(job);
}

Json Engine::Run(const Job& job, const SnapshotHook& hook) {
  Call call(*this);
  call.StopIfAsked("before the job began");
  if (job.kind == JobKind::kReceipt) return RunReceipt(job.receipt, hook);
  if (job.kind == JobKind::kPrinterCheck) {
    PrinterState state;
    try {
      state = ReadState();
    } catch (const Failure& e) {
      throw FromFailure(e);
    }
    return {{"status", StateObject(state)}, {"printed_at", ClockOrNull()}};
  }
  if (Info(job.kind).setting) return RunSetting(job);
  return RunDocument(job, hook);
}

Json Engine::RunReceipt(const Receipt& receipt, const SnapshotHook& hook) {
  const PrinterReading before = ReadyReading();
  CheckAgainstPrinter(receipt, before.facts);
  const Snapshot snapshot = SnapshotOf(before);
  if (hook) hook(snapshot);
  if (stop_)
    throw EngineError(ErrorKind::kInterrupted,
                      "interrupted before the receipt began; nothing was sent");
  const PrintOutcome o = PrintReceipt(receipt, before.facts, &stop_);
  if (o.result == PARAGON_OK && !o.interrupted) {
    try {
      const PrinterReading after = ReadPrinter();
      stateAfter_ = after.state;
      return ReceiptResult(receipt, snapshot, &after);
    } catch (const Failure&) {
      return ReceiptResult(receipt, snapshot, nullptr);  // printed; only the reading failed
    }
  }
  EngineError failure = o.interrupted
                            ? EngineError(ErrorKind::kInterrupted, "receipt interrupted " + o.step)
                            : FromResult(o.result, o.deviceError, "receipt, " + o.step);
  // An answer lost or the line failed: anything may have happened at the printer.
  if (!o.interrupted && o.result != PARAGON_ERR_DEVICE && !ArgumentRefused(o.result)) {
    return SettleReceipt(receipt, snapshot, failure);
  }
  // Refused or interrupted: PrintReceipt cancelled it. The state, read against the snapshot,
  // confirms it did not print: a frame the driver had to send again may have been carried out
  // the first time and refused only the second.
  PrinterReading now;
  try {
    now = CancelOpen(ReadPatiently());
  } catch (const Failure&) {
    return SettleReceipt(receipt, snapshot, failure);
  }
  const Settlement s = Compare(snapshot, now, TotalsByLetter(receipt));
  if (s.verdict != Verdict::kNotPrinted) return SettleReceipt(receipt, snapshot, failure);
  leftReceiptOpen_ = now.receiptOpen;
  failure.receiptOpen = now.receiptOpen;
  failure.message += now.receiptOpen
                         ? "; not printed, but the receipt stays open: the printer did not take "
                           "the cancel (it is cancelled before the next receipt)"
                         : "; not printed: the receipt was cancelled";
  Fail(failure, &now);
}

Json Engine::SettleReceipt(const Receipt& receipt, const Snapshot& before, EngineError failure) {
  PrinterReading now;
  try {
    now = ReadPatiently();
    if (now.receiptOpen) {
      now = CancelOpen(now);
      if (now.receiptOpen) throw Failure("the receipt is still open after its cancel");
    }
  } catch (const Failure& e) {
    failure.outcome = Outcome::kUnknown;
    failure.settleLater = true;
    failure.receiptOpen = true;
    failure.message += std::string("; whether the receipt printed is not known yet: ") + e.what();
    throw failure;
  }
  const Settlement s = Compare(before, now, TotalsByLetter(receipt));
  switch (s.verdict) {
    case Verdict::kPrinted: {
      stateAfter_ = now.state;
      Json result = ReceiptResult(receipt, before, &now);
      result["settled"] = failure.message + "; settled: " + s.why;
      return result;
    }
    case Verdict::kNotPrinted:
      failure.message += "; not printed: " + s.why;
      Fail(failure, &now);
    case Verdict::kUnknown:
      break;
  }
  failure.outcome = Outcome::kUnknown;
  failure.message += "; whether the receipt printed is unknown (" + s.why +
                     "): check the paper roll before printing it again";
  Fail(failure, &now);
}

Json Engine::Settle(const Job& job, const Snapshot& before) {
  Call call(*this);
  if (job.kind != JobKind::kReceipt)
    Invalid("job.kind", "only a receipt is settled from a snapshot");
  EngineError failure(ErrorKind::kNoAnswer, "the receipt's answer was lost");
  try {
    return {{"outcome", "printed"},
            {"why", "the printer booked it"},
            {"result", SettleReceipt(job.receipt, before, failure)}};
  } catch (const EngineError& e) {
    if (e.settleLater) throw;
    return {{"outcome", OutcomeName(e.outcome)}, {"why", e.message}};
  }
}

Json Engine::Recover() {
  Call call(*this);
  try {
    PrinterReading now = ReadPrinter();
    const bool wasOpen = now.receiptOpen;
    if (wasOpen) {
      const ResultCode r = LBTREXITCAN(nullptr, nullptr);
      if (r != PARAGON_OK) {
        EngineError e = FromResult(r, GetDeviceError(), "cancelling the open receipt");
        e.receiptOpen = true;
        e.message += "; the receipt is still open";
        Fail(e, &now);
      }
      now = ReadPrinter();
      if (now.receiptOpen) {
        EngineError e(ErrorKind::kRefused,
                      "the printer took the cancel, but it still reports a receipt open");
        e.receiptOpen = true;
        Fail(e, &now);
      }
    }
    leftReceiptOpen_ = false;
    return {{"cancelled", wasOpen}, {"status", StateObject(now.state)}};
  } catch (const Failure& e) {
    throw FromFailure(e);
  }
}

Json Engine::RunSetting(const Job& job) {
  switch (job.kind) {
    case JobKind::kSetClock: {
      ClockArgs clock{};
      int y, mo, d, h, mi, s;
      std::sscanf(job.time.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
      clock = {uint8_t(y - 2000), uint8_t(mo), uint8_t(d), uint8_t(h),
               uint8_t(mi),       uint8_t(s),  nullptr,    nullptr};
      Require(LBSETCK(&clock), "setting the clock");
      break;
    }
    case JobKind::kSetVatRates: {
      // A rate above 100.00 switches its letter off; 100.00 is the exempt rate.
      std::vector<std::string> texts;
      for (const auto& rate : job.rates) texts.push_back(rate.value_or("101.00"));
      std::vector<AmountArg> slots;
      for (const std::string& t : texts) slots.push_back({nullptr, t.c_str()});
      PtuArgs args{};
      args.rateCount = uint8_t(slots.size());
      args.rates = slots.data();
      Require(LBSETPTU(&args), "setting the VAT rates");
      break;
    }
    default:
      Require(LBSETHDR(job.header.c_str(), nullptr, nullptr), "setting the header");
      break;
  }
  return Json::object();
}

Json Engine::RunDocument(const Job& job, const SnapshotHook& hook) {
  const PrinterReading before = ReadyReading();
  if (hook) hook(SnapshotOf(before));
  if (stop_)
    throw EngineError(ErrorKind::kInterrupted,
                      "interrupted before the job began; nothing was sent");
  const std::string amount = Amount(job.amount);
  const std::string what = Info(job.kind).name;
  ResultCode r = PARAGON_OK;
  switch (job.kind) {
    case JobKind::kCashIn:
    case JobKind::kCashOut: {
      CashMoveArgs args{};
      args.amount = {nullptr, amount.c_str()};
      r = job.kind == JobKind::kCashIn ? LBINCCSH(&args) : LBDECCSH(&args);
      break;
    }
    case JobKind::kDailyReport: {
      const DayRepArgs args{};
      r = LBDAYREP(&args);
      break;
    }
    case JobKind::kPeriodicReport: {
      FskRepDateArgs args{};
      args.fromYear = uint8_t(job.from.year - 2000);
      args.fromMonth = uint8_t(job.from.month);
      args.fromDay = uint8_t(job.from.day);
      args.toYear = uint8_t(job.to.year - 2000);
      args.toMonth = uint8_t(job.to.month);
      args.toDay = uint8_t(job.to.day);
      r = LBFSKREP_D(&args);
      break;
    }
    default: {
      const CashRepArgs args{};
      r = LBCSHREP(&args);
      break;
    }
  }
  const int32_t device = GetDeviceError();
  // Without a reading after it (the printer no longer answers), no time and no drawer.
  const auto result = [&](const PrinterReading* after) -> Json {
    Json out = {{"printed_at", after ? ClockOrNull() : Json(nullptr)}};
    if (job.kind == JobKind::kCashIn || job.kind == JobKind::kCashOut) out["amount"] = amount;
    if (job.kind == JobKind::kDailyReport) {
      int64_t total = 0;
      Json day = Json::object();
      for (size_t i = 0; i < before.totals.size(); ++i) {
        day[std::string(1, char('A' + i))] = Amount(before.totals[i]);
        total += before.totals[i];
      }
      out["day_totals"] = day;
      out["day_total"] = Amount(total);
    }
    if (job.kind != JobKind::kPeriodicReport) {
      out["drawer"] = after ? Json(after->state.fiscal.drawer) : Json(nullptr);
    }
    return out;
  };
  if (r == PARAGON_OK) {
    try {
      const PrinterReading after = ReadPrinter();
      stateAfter_ = after.state;
      return result(&after);
    } catch (const Failure&) {
      return result(nullptr);  // carried out; only the reading failed
    }
  }
  EngineError failure = FromResult(r, device, what);
  PrinterReading now;
  try {
    now = ReadPatiently();
  } catch (const Failure& e) {
    if (failure.kind == ErrorKind::kRefused || failure.kind == ErrorKind::kInvalid) throw failure;
    failure.outcome = Outcome::kUnknown;
    failure.message += std::string("; whether it was carried out is unknown: ") + e.what();
    throw failure;
  }
  if (failure.kind == ErrorKind::kRefused || failure.kind == ErrorKind::kInvalid)
    Fail(failure, &now);
  // The answer was lost: a cash movement shows in the drawer; a report leaves nothing to read.
  if (job.kind == JobKind::kCashIn || job.kind == JobKind::kCashOut) {
    const auto was = ParseDecimal(before.state.fiscal.drawer, 2);
    const auto is = ParseDecimal(now.state.fiscal.drawer, 2);
    const int64_t moved = job.kind == JobKind::kCashIn ? job.amount : -job.amount;
    if (was && is && *is == *was + moved) return result(&now);
    if (was && is && *is == *was) {
      failure.message += "; not carried out: the drawer did not change";
      Fail(failure, &now);
    }
  }
  failure.outcome = Outcome::kUnknown;
  failure.message += "; whether it was carried out is unknown: check the paper roll";
  Fail(failure, &now);
}

}  // namespace paragon::tools
