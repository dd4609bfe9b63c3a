#include "cli/progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "system/system.h"

namespace paragon::cli {

void WithProgress(const std::string& what, int limitSeconds, const std::function<void()>& call) {
  if (!tools::sys::StderrIsTerminal()) return call();
  // The library runs each call to its end on the calling thread; this one thread makes the call
  // while the main thread only writes to the terminal. What the call throws comes back to the
  // main thread, as it would without the display.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr thrown;
  std::thread worker([&] {
    std::exception_ptr e;
    try {
      call();
    } catch (...) {
      e = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    thrown = e;
    done = true;
    finished.notify_one();
  });
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex);
  while (!finished.wait_for(lock, std::chrono::milliseconds(250), [&] { return done; })) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::fprintf(stderr, "\r%s: printing, %lld s of at most %d s ", what.c_str(),
                 static_cast<long long>(seconds), limitSeconds);
  }
  lock.unlock();
  worker.join();
  std::fprintf(stderr, "\r\033[K");  // leave the line as it was
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace paragon::cli
