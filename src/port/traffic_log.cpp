/*
 * Turns recorded bytes into a hex dump that goes to a file and, when one can be reached, to a live
 * viewer. Record collects bytes in a pending line, which goes out when it is full, when the
 * direction changes or on FlushLine. Viewer failures are never reported to the caller. Stop
 * flushes before it closes the file but keeps the viewer connection for a later Start.
 */
#include "port/traffic_log.h"

#include <cstring>

namespace paragon {
namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

int TrafficLog::Start(const char* path) {
  if (IsOn()) return PARAGON_ERR_ARGUMENT;
  return Start(platform::CreateOutputFile(path));
}

int TrafficLog::Start(std::unique_ptr<platform::OutputFile> file) {
  if (IsOn()) return PARAGON_ERR_ARGUMENT;
  if (!file) return PARAGON_ERR_LOG_CREATE;
  file_ = std::move(file);
  if (!live_) (void)ConnectLive();  // no viewer: file only for now
  last_ = Direction::kRead;
  pendingCount_ = 0;
  return PARAGON_OK;
}

int TrafficLog::Stop() {
  if (!IsOn()) return PARAGON_ERR_ARGUMENT;
  (void)FlushLine();
  file_.reset();
  return PARAGON_OK;
}

bool TrafficLog::ConnectLive() {
  live_ = platform::ConnectLiveLog();
  if (!live_) nextViewerTry_ = platform::TickMs() + kViewerRetryMs;
  return live_ != nullptr;
}

void TrafficLog::SendLive(const char* text, uint32_t length) {
  // The signed difference keeps the comparison right when the tick counter wraps: with the next
  // try at 5 and the clock at 0xFFFFFFF0 it is -21, so the wait goes on.
  if (!live_ && int32_t(platform::TickMs() - nextViewerTry_) < 0) return;
  // A client whose send fails belongs to a viewer that has gone; a successor is reached afresh.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!live_ && !ConnectLive()) return;
    if (live_->Send(text, length)) return;
    live_.reset();
  }
  nextViewerTry_ = platform::TickMs() + kViewerRetryMs;
}

bool TrafficLog::WriteBoth(const char* text, uint32_t length) {
  SendLive(text, length);
  return file_->Write(text, length);
}

int TrafficLog::Record(Direction direction, const uint8_t* bytes, uint32_t count) {
  if (!bytes) return PARAGON_ERR_ARGUMENT;
  if (!IsOn()) return PARAGON_OK;
  if (direction != last_) {
    (void)FlushLine();
    const char* header = direction == Direction::kRead ? "Read:" : "Written:";
    if (!WriteBoth("\n", 1) || !WriteBoth(header, uint32_t(std::strlen(header))) ||
        !file_->Write("\n", 1)) {
      return PARAGON_ERR_LOG_WRITE;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    pending_[pendingCount_++] = bytes[i];
    if (pendingCount_ == kLineBytes) (void)WritePendingLine();
  }
  // Reached only once a needed header is out, so after a failed header the next call in that
  // direction tries it again.
  last_ = direction;
  return PARAGON_OK;
}

int TrafficLog::FlushLine() {
  if (!IsOn() || pendingCount_ == 0) return PARAGON_OK;
  return WritePendingLine() ? PARAGON_OK : PARAGON_ERR_LOG_WRITE;
}

bool TrafficLog::WritePendingLine() {
  char* p = line_;
  for (uint32_t i = 0; i < kLineBytes; ++i) {
    if (i < pendingCount_) {
      *p++ = kHexDigits[pending_[i] >> 4];
      *p++ = kHexDigits[pending_[i] & 15];
    } else {
      *p++ = ' ';
      *p++ = ' ';
    }
    *p++ = ' ';
  }
  *p++ = ' ';
  *p++ = ' ';
  *p++ = ' ';
  // The padding above puts this column at offset 51 whatever the count; bytes 41 0D show as "A."
  // here.
  for (uint32_t i = 0; i < pendingCount_; ++i) {
    const uint8_t b = pending_[i];
    *p++ = (b >= 0x20 && b <= 0x7E) ? char(b) : '.';
  }
  const uint32_t length = uint32_t(p - line_);
  pendingCount_ = 0;
  SendLive(line_, length);
  *p = '\n';
  return file_->Write(line_, length + 1);
}

}  // namespace paragon
