// The receipt engine: every job a front end runs at the printer goes through here, so that the
// command-line tool, the agent, the C interface (and through it Python and any other language)
// check, print and settle by the same code.
//
//   - a job is checked completely before anything is sent, against the printer's state, rates
//     and generation read just before it;
//   - a receipt the printer refuses half-way is cancelled at once and the cancel confirmed;
//   - a receipt whose answer was lost is settled from the snapshot taken just before its first
//     frame (settlement.h): printed (its result is returned), not printed, or unknown;
//   - a failure names the paper when the printer's status says it has run out;
//   - Interrupt() stops a receipt before its end is sent: cancelled and confirmed.
//
// Failures are thrown as EngineError (engine_error.h) with the job's outcome.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "receipt/engine_error.h"
#include "receipt/job.h"
#include "receipt/settlement.h"

namespace paragon::tools {

struct PortOptions {
  std::string port;
  int baud = 9600;
  std::string log;      // the traffic log's file; empty: none
  int waitSeconds = 0;  // more waiting for a silent printer past its limit
  bool probe = true;    // a printer that does not answer a status query is an error at the open
};

// Parsed from {"port": ..., "baud": ..., "log": ..., "wait_seconds": ..., "probe": ...}.
PortOptions ParsePortOptions(const nlohmann::json& options);

// The time-out policy, process-wide as the driver's dialog is: a printer silent past its limit
// is waited for `waitSeconds` more, and not at all once a job is interrupted.
void AnswerSilenceBy(int waitSeconds);

class Engine {
 public:
  // The port is opened by the caller (or by Open).
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the port, the log and the time-out policy; closed with the engine. Throws EngineError
  // kPort (with why the port cannot be opened) or kNoAnswer (the probe).
  static std::unique_ptr<Engine> Open(const PortOptions& options);
  ~Engine();

  // The state as StateObject shows it; a printer that does not answer is offline.
  nlohmann::ordered_json Status();

  // The job against the printer's rates and generation, read now: Describe(job).
  nlohmann::ordered_json Check(Job job);

  // Called once a receipt's (or a document's) snapshot is read, before its first frame; what it
  // throws stops the job with nothing sent.
  using SnapshotHook = std::function<void(const Snapshot&)>;

  // Runs the job; its result (job.h's table says what each kind returns).
  nlohmann::ordered_json Run(const Job& job, const SnapshotHook& beforeFirstFrame = {});

  // Cancels a receipt left open: {"cancelled": bool, "status": {...}}.
  nlohmann::ordered_json Recover();

  // Whether the receipt of `job` printed, from the snapshot taken before it: {"outcome": ...,
  // "why": ..., "result": {...} where printed}. A receipt left open is cancelled first. Throws
  // EngineError (outcome unknown) when the printer cannot be asked.
  nlohmann::ordered_json Settle(const Job& job, const Snapshot& before);

  // The printer's state as read at the end of the last call, when it read one after the job.
  const std::optional<PrinterState>& StateAfter() const { return stateAfter_; }

  // Async-signal-safe: the running call, or the next one to begin, stops as early as it safely
  // can. Cleared when that call ends.
  void Interrupt();

 private:
  struct Call;  // one call's hold on the interrupt request
  nlohmann::ordered_json RunReceipt(const Receipt& receipt, const SnapshotHook& hook);
  nlohmann::ordered_json RunDocument(const Job& job, const SnapshotHook& hook);
  nlohmann::ordered_json RunSetting(const Job& job);
  // The printer read and ready for a job (our own receipt left open cancelled first), in the
  // error mode whose refusals carry their number; throws EngineError.
  PrinterReading ReadyReading();
  nlohmann::ordered_json SettleReceipt(const Receipt& receipt, const Snapshot& before,
                                       EngineError failure);

  bool ownsPort_ = false;
  bool errorModeSet_ = false;
  bool leftReceiptOpen_ = false;  // a receipt of ours could not be cancelled: cancel it next
  std::optional<PrinterState> stateAfter_;
  std::atomic<bool> stop_{false};
};

}  // namespace paragon::tools
