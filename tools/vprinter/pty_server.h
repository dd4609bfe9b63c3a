// The device on a pseudo-terminal: a program opens the slave path as its serial port, and the
// server answers on the master side with the device's timing, and sends what the device queues
// on its own. XOFF pauses become 0x13 ... 0x11.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "vprinter/device.h"
#include "vprinter/line_device.h"

namespace vprinter {

class PtyServer {
 public:
  // Opens the pseudo-terminal in raw mode; throws std::runtime_error when it cannot.
  explicit PtyServer(LineDevice& device);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  const std::string& path() const { return path_; }

  // Lines read from `fd` (the program's console) go to `onLine` between two exchanges.
  void SetConsole(int fd, std::function<void(const std::string&)> onLine);

  // Serves until `stop` is true; it is looked at every 50 ms at least.
  void Run(const std::atomic<bool>& stop);

  // Bytes the device has queued that have not gone out on the line yet (answers being paced,
  // trickled or held by XOFF); another thread may ask.
  size_t Unsent() const { return unsent_.load(); }

  // Runs `f` on the device, a `D`, while the server does not touch it.
  template <class D = Device, class F>
  auto WithDevice(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(dynamic_cast<D&>(device_));
  }

 private:
  uint64_t NowUs() const;
  void Enqueue(const std::vector<Emission>& emissions, uint64_t nowUs);
  void Flush(uint64_t nowUs);
  void ReadConsole();

  LineDevice& device_;
  int master_ = -1;
  int slave_ = -1;  // held open so the master never sees a hang-up between clients
  std::string path_;
  uint64_t startUs_ = 0;
  std::multimap<uint64_t, char> outgoing_;  // by time; equal times keep their order
  std::atomic<size_t> unsent_{0};           // outgoing_'s size, for other threads
  std::optional<uint64_t> hangUpAtUs_;      // once the bytes before it are out, the line closes
  std::mutex mutex_;
  int consoleFd_ = -1;
  std::string consoleLine_;
  std::function<void(const std::string&)> onLine_;
};

}  // namespace vprinter
