#include "worker.h"

#include <paragon/paragon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "execute.h"
#include "job_json.h"
#include "outcome.h"
#include "printer_text.h"
#include "reopening_port.h"
#include "status.h"
#include "status_json.h"

namespace paragon::agent {

namespace {

// Nobody sits at the agent to answer the library's question when the printer stays silent: it
// gives up, and the job's settlement asks the printer what happened.
int PARAGON_CDECL GiveUp() {
  return 2;
}

std::string UtcNow() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

Worker::Worker(Journal& journal, Events& events, PrinterLine line)
    : journal_(journal), events_(events), line_(std::move(line)) {}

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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reading.ok) reading.printer = status_.printer;  // the last good one, still worth seeing
    changed = reading.ok != status_.ok || reading.printer != status_.printer ||
              reading.error != status_.error ||
              reading.health.conditions != status_.health.conditions;
    reading.printing = status_.printing;
    status_ = reading;
  }
  if (changed) {
    events_.Publish("status", JsonText(StatusEventJson(reading)));
  }
}

bool Worker::ReadStatus(const std::optional<tools::FiscalStatus>& fiscal) {
  StatusReading reading;
  try {
    const tools::PrinterState state = fiscal ? tools::ReadState(*fiscal) : tools::ReadState();
    reading.health = tools::Assess(state);
    reading.printer = tools::StateObject(state);
    PrinterTextsToUtf8(reading.printer);
    reading.ok = true;
  } catch (const std::exception& e) {
    reading.error = e.what();
  }
  Record(reading);
  return reading.ok;
}

void Worker::PublishJob(int64_t id) {
  if (auto job = journal_.Find(id)) events_.Publish("job", JsonText(JobJson(*job)));
}

JobEnd Worker::RunJob(const Job& job, std::optional<tools::FiscalStatus>* fiscalAfter) {
  if (!journal_.Claim(job.id)) return {};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.printing = true;
  }
  PublishJob(job.id);
  JobEnd end;
  try {
    end = Execute(job, journal_, fiscalAfter);
  } catch (const JournalError&) {
    throw;
  } catch (const std::exception& e) {
    // Nothing the job holds may end the agent: it waits for an operator with the reason.
    // It may have reached the printer: the snapshot stays for the operator's decision.
    end = {JobState::kHeld, std::string("the agent failed while running it: ") + e.what(), false,
           true};
  }
  journal_.Finish(job.id, end.state, end.message, end.keepAttempt);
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
  if (auto job = journal_.Next()) {
    std::optional<tools::FiscalStatus> fiscalAfter;
    const JobEnd end = RunJob(*job, &fiscalAfter);
    if (end.printerAway) {
      port.Lost();
      // Answers the printer may still be sending are over before the next request.
      Idle(std::max(line_.statusInterval, kQuietPause));
    } else if (ReadStatus(fiscalAfter)) {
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
  (void)SetTimeoutDialogFunc(&GiveUp);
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
      std::_Exit(3);
    } catch (const std::exception& e) {
      // Whatever else went wrong, the worker goes on: the next round reads the printer again.
      std::fprintf(stderr, "paragond: worker: %s\n", e.what());
      Idle(kQuietPause);
    }
  }
}

}  // namespace paragon::agent
