#include "agent/jobs/worker.h"

#include <paragon/paragon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "agent/jobs/execute.h"
#include "agent/jobs/printer_text_to_utf8.h"
#include "agent/jobs/reopening_port.h"
#include "agent/jobs/status_json.h"
#include "agent/journal/job_json.h"
#include "receipt/engine_error.h"
#include "receipt/outcome.h"
#include "receipt/status.h"

namespace paragon::agent {

namespace {

// How far a check feeds the paper: enough to see it move, little to waste.
constexpr int32_t kCheckFeedLines = 3;

std::string UtcNow() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

Worker::Worker(Journal& journal, Events& events, Metrics& metrics, PrinterLine line,
               tools::EndProgram endNow)
    : journal_(journal),
      events_(events),
      metrics_(metrics),
      line_(std::move(line)),
      endNow_(std::move(endNow)) {}

Worker::~Worker() {
  Stop();
}

void Worker::Start() {
  thread_ = std::thread([this] { Run(); });
}

void Worker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  checked_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Worker::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

StatusReading Worker::Status() {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

std::optional<CheckResult> Worker::PrinterCheck(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A check asked for while another one is on its way is answered by that one.
  const uint64_t ticket = checksDone_ + 1;
  checkAsked_ = true;
  woken_ = true;
  wake_.notify_all();
  if (!checked_.wait_for(lock, wait, [&] { return checksDone_ >= ticket || stop_; }) ||
      checksDone_ < ticket) {
    return std::nullopt;
  }
  return lastCheck_;
}

bool Worker::TakeCheck() {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool asked = checkAsked_;
  checkAsked_ = false;
  return asked;
}

void Worker::AnswerCheck(const CheckResult& result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastCheck_ = result;
    ++checksDone_;
  }
  checked_.notify_all();
}

CheckResult Worker::RunCheck(ReopeningPort& port) {
  CheckResult check;
  check.done = true;
  check.answered = ReadStatus();
  lastRead_ = std::chrono::steady_clock::now();
  if (!check.answered) {
    port.Lost();
    check.error = Status().error;
    return check;
  }
  port.Answered();
  // Lines fed into a receipt left open would print inside it.
  if (Status().health.Has("receipt_open")) {
    check.error = "a receipt is open: the paper is not fed";
    return check;
  }
  const ResultCode r = LBFEED(kCheckFeedLines);
  check.fed = r == PARAGON_OK;
  if (!check.fed) check.error = tools::DescribeResult(r, GetDeviceError());
  return check;
}

bool Worker::Idle(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, wait, [this] { return stop_ || woken_; });
  woken_ = false;
  return !stop_;
}

void Worker::Record(StatusReading reading) {
  reading.at = std::chrono::steady_clock::now();
  reading.atUtc = UtcNow();
  bool changed;
  bool reached;  // whether the printer can be reached, or why not, changed
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reading.ok) reading.printer = status_.printer;  // the last good one, still worth seeing
    reached = reading.ok != status_.ok || reading.error != status_.error || !told_;
    changed = reading.ok != status_.ok || reading.printer != status_.printer ||
              reading.error != status_.error ||
              reading.health.conditions != status_.health.conditions;
    reading.printing = status_.printing;
    status_ = reading;
    told_ = true;
  }
  metrics_.Reading(reading.health.ready, reading.health.conditions, reading.at);
  if (reached) Tell(reading);
  if (changed) {
    events_.Publish("status", JsonText(StatusEventJson(reading)));
  }
}

void Worker::Tell(const StatusReading& reading) {
  // On the console, in the service's log and in the system's journal: an agent started on a
  // wrong port, or a printer gone, is seen without asking GET /status.
  if (reading.ok) {
    std::fprintf(stderr, "paragond: %s: the printer answers\n", line_.port.c_str());
  } else if (reading.error.rfind(line_.port + ":", 0) == 0) {
    std::fprintf(stderr, "paragond: %s\n", reading.error.c_str());
  } else {
    std::fprintf(stderr, "paragond: %s: %s\n", line_.port.c_str(), reading.error.c_str());
  }
}

bool Worker::ReadStatus(const std::optional<tools::PrinterState>& known) {
  StatusReading reading;
  try {
    const tools::PrinterState state = known ? *known : tools::ReadState();
    reading.health = tools::Assess(state);
    reading.printer = tools::StateObject(state);
    PrinterTextsToUtf8(reading.printer);
    reading.ok = true;
  } catch (const tools::Failure& e) {
    // The printer silent, or the line failing under the query: said as the tool says it.
    const tools::ErrorKind kind = tools::KindOfResult(e.result());
    reading.error = kind == tools::ErrorKind::kNoAnswer || kind == tools::ErrorKind::kPort
                        ? tools::NoAnswerText(line_.port, e.result())
                        : e.what();
  } catch (const std::exception& e) {
    reading.error = e.what();
  }
  Record(reading);
  return reading.ok;
}

void Worker::PublishJob(int64_t id) {
  if (auto job = journal_.Find(id)) events_.Publish("job", JsonText(JobJson(*job)));
}

JobEnd Worker::RunJob(const Job& job) {
  if (!journal_.Claim(job.id)) return {};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.printing = true;
  }
  PublishJob(job.id);
  const auto started = std::chrono::steady_clock::now();
  JobEnd end;
  try {
    end = Execute(job, journal_, engine_);
  } catch (const JournalError&) {
    throw;
  } catch (const std::exception& e) {
    // Nothing the job holds may end the agent: it waits for an operator with the reason.
    // It may have reached the printer: the snapshot stays for the operator's decision.
    end = {JobState::kHeld, std::string("the agent failed while running it: ") + e.what(), false,
           true, HeldReason::kUnknown};
  }
  journal_.Finish(job.id, end.state, end.message, end.keepAttempt, end.heldReason, end.error);
  metrics_.JobRun(job.kind, std::chrono::steady_clock::now() - started);
  if (!end.settlement.empty()) metrics_.Settled(end.settlement);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.printing = false;
  }
  PublishJob(job.id);
  return end;
}

void Worker::Round(ReopeningPort& port) {
  std::string why;
  if (!port.Ensure(&why)) {
    if (!why.empty()) {
      StatusReading failed;
      failed.error = why;
      Record(failed);
    }
    if (TakeCheck()) {
      AnswerCheck({true, false, false, why.empty() ? "the printer's port is not open yet" : why});
    }
    Idle(std::max(port.UntilNextAttempt(), std::chrono::milliseconds(20)));
    return;
  }
  if (!port.SameDevice()) {
    // The path names another device now, or none: what it names is the printer.
    StatusReading replaced;
    replaced.error = line_.port + ": the device was replaced or removed; opening it again";
    Record(replaced);
    port.Lost();
    return;
  }
  // Just opened again, a job left printing comes first: Next() hands it out before any queued
  // one, and its run settles what the printer did with it before anything else is sent.
  const std::optional<Job> job = journal_.Next();
  if (TakeCheck()) {
    AnswerCheck(job ? CheckResult{false, false, false, "a job is at the printer or waits for it"}
                    : RunCheck(port));
    if (!job) return;
  }
  if (job) {
    const JobEnd end = RunJob(*job);
    if (end.printerAway) {
      port.Lost();
      // Answers the printer may still be sending are over before the next request.
      Idle(std::max(line_.statusInterval, kQuietPause));
    } else if (ReadStatus(engine_.StateAfter())) {
      port.Answered();
    } else {
      port.Lost();
    }
    lastRead_ = std::chrono::steady_clock::now();
    return;
  }
  if (std::chrono::steady_clock::now() - lastRead_ >= line_.statusInterval) {
    if (ReadStatus()) {
      port.Answered();
    } else {
      port.Lost();
    }
    lastRead_ = std::chrono::steady_clock::now();
    if (!port.open()) return;
  }
  Idle(line_.statusInterval);
}

void Worker::Run() {
  // Nobody sits at the agent to answer the driver's question when the printer stays silent: it
  // gives up, and the engine asks the printer what happened.
  tools::AnswerSilenceBy(0);
  ReopeningPort port(line_.port, line_.baud);
  while (true) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
    }
    try {
      Round(port);
    } catch (const JournalError& e) {
      // Without its journal the agent cannot promise anything: it stops, and the next start
      // settles what was at the printer.
      std::fprintf(stderr, "paragond: %s; stopping\n", e.what());
      endNow_(3);
      return;
    } catch (const std::exception& e) {
      // Whatever else went wrong, the worker goes on: the next round reads the printer again.
      std::fprintf(stderr, "paragond: worker: %s\n", e.what());
      Idle(kQuietPause);
    }
  }
}

}  // namespace paragon::agent
