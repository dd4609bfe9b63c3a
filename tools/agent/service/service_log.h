// What the agent says while it runs as a Windows service, which has no console: its standard
// output and error, and those of the agents it starts, go to a file in its state directory,
// paragond.log, of a bounded size: past kServiceLogLimit bytes it becomes paragond.log.old (in
// place of the one before) and a new one begins. Each start begins with its time and command
// line, so that a start that failed is found with its reason.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace paragon::agent {

inline constexpr uint64_t kServiceLogLimit = 1024 * 1024;

class ServiceLog {
 public:
  // Writes nothing when the file cannot be opened (the service then runs as it would without).
  explicit ServiceLog(const std::string& dir);
  ~ServiceLog();  // what was written stays; the output goes on to the file
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

 private:
  bool Open();  // the file, after the one too long became the old one; whether it is open
  void Watch();

  std::wstring path_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace paragon::agent
