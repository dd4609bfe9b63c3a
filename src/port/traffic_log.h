// Hex dump of every byte on the line, in blocks headed "Written:" and "Read:", to a file and,
// live, to a viewer's mailslot.
#pragma once

#include <cstdint>
#include <memory>

#include "paragon/paragon.h"
#include "platform/platform.h"

namespace paragon {

enum class Direction { kWritten, kRead };

class TrafficLog {
 public:
  static constexpr uint32_t kLineBytes = 16;
  static constexpr uint32_t kLineLength = 67;  // 16 * 3 + 3 + 16

  int Start(const char* path);
  // Start on a file already created (Start's own last step; tests give failing files).
  int Start(std::unique_ptr<platform::OutputFile> file);
  int Stop();
  bool IsOn() const { return file_ != nullptr; }
  // Only while logging is on.
  int Record(Direction direction, const uint8_t* bytes, uint32_t count);
  int FlushLine();
  // At unload: the mailslot handle outlives stops and restarts until then.
  void CloseLiveLog() { live_.reset(); }

  // While no viewer can be reached, the channel is looked for again at most this often, so a
  // log that nobody watches costs no system call per line.
  static constexpr uint32_t kViewerRetryMs = 1000;

 private:
  // Writes the pending bytes out as one line and empties them, whatever the write did, so a
  // failing file never stalls recording.
  bool WritePendingLine();
  bool WriteBoth(const char* text, uint32_t length);
  // One message to the viewer, if one can be reached: connects when due, and after a failed
  // send (the viewer stopped or restarted) connects afresh once and sends again.
  void SendLive(const char* text, uint32_t length);
  bool ConnectLive();

  std::unique_ptr<platform::OutputFile> file_;
  std::unique_ptr<platform::LiveLogClient> live_;
  uint32_t nextViewerTry_ = 0;  // TickMs after which a missing viewer is looked for again
  Direction last_ = Direction::kRead;
  uint8_t pending_[kLineBytes] = {};
  uint32_t pendingCount_ = 0;
  char line_[kLineLength + 1] = {};
};

}  // namespace paragon
