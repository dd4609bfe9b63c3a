// The one thread that owns the printer's port: it runs the journal's jobs one at a time and
// reads the printer's status between them and, while idle, every interval. Everything else
// (the HTTP handlers) only reads the last status it took and writes jobs to the journal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "agent/jobs/execute.h"
#include "agent/jobs/reopening_port.h"
#include "agent/jobs/status_reading.h"
#include "agent/journal/events.h"
#include "agent/journal/journal.h"
#include "agent/metrics/metrics.h"
#include "errors/error.h"
#include "receipt/status.h"

namespace paragon::agent {

struct PrinterLine {
  std::string port;
  int baud = 9600;
  std::chrono::milliseconds statusInterval{1000};
};

// A check of the printer, between jobs: its status read and a few lines of paper fed. It
// prints no document and books nothing.
struct CheckResult {
  bool done = false;      // false: not run, a job is at the printer or waits for it (see error)
  bool answered = false;  // the printer answered the status reading
  bool fed = false;       // the paper moved
  std::string error;      // why not, in words
};

class Worker {
 public:
  // `endNow` ends the program when the journal fails: without it the agent can promise nothing.
  Worker(Journal& journal, Events& events, Metrics& metrics, PrinterLine line,
         tools::EndProgram endNow);
  ~Worker();  // stops and closes the port
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Start();
  void Stop();
  // A job was queued or released: look at the journal now.
  void Wake();
  StatusReading Status();
  // Asks for a check and waits for it; nothing when the worker did not come to it within `wait`.
  // It runs only while no job is queued or at the printer, so it never comes between a job's
  // frames nor before the settlement of a job left printing.
  std::optional<CheckResult> PrinterCheck(std::chrono::milliseconds wait);

 private:
  void Run();
  // One turn of the worker: the port opened if it must be, then a job or the status reading.
  void Round(ReopeningPort& port);
  bool Idle(std::chrono::milliseconds wait);  // false once stopped
  // Whether the printer answered; `known`, read just now by a job, is taken as the reading.
  bool ReadStatus(const std::optional<tools::PrinterState>& known = {});
  void Record(StatusReading reading);         // the new reading, published when it changed
  void Tell(const StatusReading& reading);    // says on standard error whether the printer answers
  JobEnd RunJob(const Job& job);
  void PublishJob(int64_t id);
  bool TakeCheck();  // whether a check was asked for; it is then the worker's to answer
  void AnswerCheck(const CheckResult& result);
  CheckResult RunCheck(ReopeningPort& port);

  Journal& journal_;
  Events& events_;
  Metrics& metrics_;
  tools::Engine engine_;  // on the port the worker holds
  PrinterLine line_;
  tools::EndProgram endNow_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stop_ = false;
  StatusReading status_;
  bool told_ = false;  // whether a reading was said on standard error yet
  bool checkAsked_ = false;
  uint64_t checksDone_ = 0;
  CheckResult lastCheck_;
  std::condition_variable checked_;
  std::chrono::steady_clock::time_point lastRead_{};
};

}  // namespace paragon::agent
