#include "silence.h"

#include <paragon/paragon.h>

#include <atomic>
#include <chrono>

namespace paragon::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The library may ask from the thread behind the progress display.
std::atomic<int> waitSeconds{0};
std::atomic<Clock::rep> firstAsked{0};  // 0: not asked yet

constexpr int kWaitAgain = 6, kGiveUp = 2;  // the dialog's Yes, and Cancel

int PARAGON_CDECL Answer() {
  const Clock::rep now = Clock::now().time_since_epoch().count();
  Clock::rep first = 0;
  firstAsked.compare_exchange_strong(first, now);
  const Clock::rep since = now - (first == 0 ? now : first);
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration(since));
  return waited.count() < waitSeconds.load() ? kWaitAgain : kGiveUp;
}

}  // namespace

void AnswerSilenceBy(int seconds) {
  waitSeconds = seconds;
  (void)SetTimeoutDialogFunc(&Answer);
}

}  // namespace paragon::cli
