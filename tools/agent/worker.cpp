#include "worker.h"

#include <paragon/paragon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "execute.h"
#include "job_json.h"
#include "outcome.h"
#include "status.h"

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

void Worker::ReadStatus() {
  StatusReading reading;
  try {
    reading.printer = tools::StateObject(tools::ReadState());
    reading.ok = true;
  } catch (const tools::Failure& e) {
    reading.error = e.what();
  }
  reading.at = std::chrono::steady_clock::now();
  reading.atUtc = UtcNow();
  bool changed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reading.ok) reading.printer = status_.printer;  // the last good one, still worth seeing
    changed = reading.ok != status_.ok || reading.printer != status_.printer ||
              reading.error != status_.error;
    status_ = reading;
  }
  if (changed) {
    events_.Publish("status", nlohmann::json{{"ok", reading.ok},
                                             {"printer", reading.printer},
                                             {"error", reading.error},
                                             {"read_at", reading.atUtc}}
                                  .dump());
  }
}

void Worker::PublishJob(int64_t id) {
  if (auto job = journal_.Find(id)) events_.Publish("job", JobJson(*job).dump());
}

void Worker::RunJob(const Job& job) {
  if (!journal_.Claim(job.id)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.printing = true;
  }
  PublishJob(job.id);
  const JobEnd end = Execute(job, journal_);
  journal_.Finish(job.id, end.state, end.message, end.keepAttempt);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.printing = false;
  }
  PublishJob(job.id);
  if (end.printerAway) Idle(std::max(line_.statusInterval, kQuietPause));
}

void Worker::Run() {
  (void)SetTimeoutDialogFunc(&GiveUp);
  bool open = false;
  auto lastRead = std::chrono::steady_clock::time_point();
  try {
    while (true) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
      }
      if (!open) {
        const ResultCode r = Port_Open(line_.port.c_str(), line_.baud);
        open = r == PARAGON_OK;
        if (!open) {
          std::lock_guard<std::mutex> lock(mutex_);
          status_.ok = false;
          status_.error = line_.port + ": " + tools::DescribeResult(r, 0);
          status_.at = std::chrono::steady_clock::now();
          status_.atUtc = UtcNow();
        }
      }
      if (open) {
        if (auto job = journal_.Next()) {
          RunJob(*job);
          ReadStatus();
          lastRead = std::chrono::steady_clock::now();
          continue;
        }
        if (std::chrono::steady_clock::now() - lastRead >= line_.statusInterval) {
          ReadStatus();
          lastRead = std::chrono::steady_clock::now();
        }
      }
      Idle(Status().ok ? line_.statusInterval : std::max(line_.statusInterval, kQuietPause));
    }
  } catch (const JournalError& e) {
    // Without its journal the agent cannot promise anything: it stops, and the next start
    // settles what was at the printer.
    std::fprintf(stderr, "paragond: %s; stopping\n", e.what());
    std::_Exit(3);
  }
  if (open) (void)Port_Close();
}

}  // namespace paragon::agent
