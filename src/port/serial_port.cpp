/*
 * Puts one platform serial line behind status codes and feeds its traffic to the log. Holding a
 * line is what counts as open: Open acquires the line, its settings and the buffers in turn, and a
 * failure after the line is obtained releases them through CleanUp. Transfers go to the line first
 * and are logged only once they succeed, so a log error can come back for bytes already moved.
 */
#include "port/serial_port.h"

#include <new>

namespace paragon {

int SerialPort::Open(const char* name, int32_t baud) {
  if (!name) return PARAGON_ERR_ARGUMENT;
  // One port at a time: a second open is refused and the open port stays as it is.
  if (IsOpen()) return PARAGON_ERR_ARGUMENT;
  line_ = platform::OpenSerialLine(name);
  if (!line_) return PARAGON_ERR_PORT_OPEN;
  baud_ = static_cast<uint32_t>(baud);
  if (!line_->ApplySettings(baud_) || !line_->SetReadTimeouts(kStandardTimeouts) ||
      !line_->WatchReceivedChars()) {
    CleanUp();
    return PARAGON_ERR_PORT_SETTINGS;
  }
  line_->Purge(platform::Purge::kAll);
  rx_.reset(new (std::nothrow) uint8_t[kRxBufferSize]());
  tx_.reset(new (std::nothrow) uint8_t[kTxBufferSize]());
  if (!rx_ || !tx_) {
    CleanUp();
    return PARAGON_ERR_NO_MEMORY;
  }
  uint32_t maxQueue = 0;
  if (!line_->MaxReceiveQueue(&maxQueue)) {
    CleanUp();
    return PARAGON_ERR_PORT_SETTINGS;
  }
  // 0 means no known maximum: 0 or 4096 gives 1024, 512 stays 512.
  const uint32_t inputQueue = (maxQueue == 0 || maxQueue > 1024) ? 1024 : maxQueue;
  if (!line_->SetQueueSizes(inputQueue, 0)) {
    CleanUp();
    return PARAGON_ERR_PORT_SETTINGS;
  }
  return PARAGON_OK;
}

void SerialPort::CleanUp() {
  rx_.reset();
  tx_.reset();
  line_.reset();
}

int SerialPort::Close() {
  if (!IsOpen()) return PARAGON_ERR_ARGUMENT;
  CleanUp();
  if (log_.IsOn()) (void)log_.Stop();
  return PARAGON_OK;
}

int SerialPort::SetBaudRate(int32_t baud) {
  if (!IsOpen()) return PARAGON_ERR_ARGUMENT;
  if (!line_->ApplySettings(static_cast<uint32_t>(baud))) {
    (void)line_->ApplySettings(baud_);  // the old speed stays in force
    return PARAGON_ERR_ARGUMENT;
  }
  baud_ = static_cast<uint32_t>(baud);
  return PARAGON_OK;
}

void SerialPort::PurgeInput() {
  if (IsOpen()) line_->Purge(platform::Purge::kInput);
}

int SerialPort::Write(uint32_t count, const uint8_t* data) {
  if (!IsOpen() || !data) return PARAGON_ERR_ARGUMENT;
  uint32_t written = 0;
  if (!line_->Write(data, count, &written) || written != count) return PARAGON_ERR_PORT_WRITE;
  return log_.IsOn() ? log_.Record(Direction::kWritten, data, count) : PARAGON_OK;
}

int SerialPort::Read(uint32_t count, uint32_t* received, uint8_t* buffer) {
  if (!IsOpen() || !received || !buffer) return PARAGON_ERR_ARGUMENT;
  // On failure *received keeps its old value, though the buffer may already have changed.
  uint32_t got = 0;
  if (!line_->Read(buffer, count, &got)) return PARAGON_ERR_PORT_READ;
  *received = got;
  return log_.IsOn() ? log_.Record(Direction::kRead, buffer, got) : PARAGON_OK;
}

// Only the constant total limit is set: 50 waits up to 50 ms, but 0 sets no limit and waits until
// a byte comes.
int SerialPort::ReadByte(uint32_t limitMs, uint8_t* byte) {
  if (!IsOpen() || !line_->SetReadTimeouts({0, 0, limitMs})) return PARAGON_ERR_PORT_SETTINGS;
  uint8_t holding = 0;
  uint32_t got = 0;
  const bool readOk = line_->Read(&holding, 1, &got);
  // Restored before the outcome is checked, so no early return below can skip it.
  const bool restored = line_->SetReadTimeouts(kStandardTimeouts);
  if (!readOk) return PARAGON_ERR_PORT_READ;
  if (!restored) return PARAGON_ERR_PORT_SETTINGS;
  if (got == 0) return PARAGON_ERR_NO_ANSWER;
  if (byte) *byte = holding;
  return log_.IsOn() ? log_.Record(Direction::kRead, &holding, 1) : PARAGON_OK;
}

int SerialPort::SendByte(uint8_t byte) {
  // Drops stale input first, so a later read does not take it for the answer.
  PurgeInput();
  return Write(1, &byte);
}

}  // namespace paragon
