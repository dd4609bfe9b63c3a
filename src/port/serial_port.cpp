#include "port/serial_port.h"

#include <new>

namespace paragon {

int SerialPort::Open(const char* name, int32_t baud) {
  if (!name) return -1;
  // One port at a time: a second open is refused and the open port stays as it is.
  if (IsOpen()) return -1;
  line_ = platform::OpenSerialLine(name);
  if (!line_) return -4;
  baud_ = static_cast<uint32_t>(baud);
  if (!line_->ApplySettings(baud_) || !line_->SetReadTimeouts(kStandardTimeouts) ||
      !line_->WatchReceivedChars()) {
    CleanUp();
    return -9;
  }
  line_->Purge(platform::Purge::kAll);
  rx_.reset(new (std::nothrow) uint8_t[kRxBufferSize]());
  tx_.reset(new (std::nothrow) uint8_t[kTxBufferSize]());
  if (!rx_ || !tx_) {
    CleanUp();
    return -2;
  }
  uint32_t maxQueue = 0;
  if (!line_->MaxReceiveQueue(&maxQueue)) {
    CleanUp();
    return -9;
  }
  const uint32_t inputQueue = (maxQueue == 0 || maxQueue > 1024) ? 1024 : maxQueue;
  if (!line_->SetQueueSizes(inputQueue, 0)) {
    CleanUp();
    return -9;
  }
  return 0;
}

void SerialPort::CleanUp() {
  rx_.reset();
  tx_.reset();
  line_.reset();
}

int SerialPort::Close() {
  if (!IsOpen()) return -1;
  CleanUp();
  if (log_.IsOn()) (void)log_.Stop();
  return 0;
}

int SerialPort::SetBaudRate(int32_t baud) {
  if (!IsOpen()) return -1;
  if (!line_->ApplySettings(static_cast<uint32_t>(baud))) {
    (void)line_->ApplySettings(baud_);  // the old speed stays in force
    return -1;
  }
  baud_ = static_cast<uint32_t>(baud);
  return 0;
}

void SerialPort::PurgeInput() {
  if (IsOpen()) line_->Purge(platform::Purge::kInput);
}

int SerialPort::Write(uint32_t count, const uint8_t* data) {
  if (!IsOpen() || !data) return -1;
  uint32_t written = 0;
  if (!line_->Write(data, count, &written) || written != count) return -8;
  return log_.IsOn() ? log_.Record(Direction::kWritten, data, count) : 0;
}

int SerialPort::Read(uint32_t count, uint32_t* received, uint8_t* buffer) {
  if (!IsOpen() || !received || !buffer) return -1;
  uint32_t got = 0;
  if (!line_->Read(buffer, count, &got)) return -6;
  *received = got;
  return log_.IsOn() ? log_.Record(Direction::kRead, buffer, got) : 0;
}

int SerialPort::ReadByte(uint32_t limitMs, uint8_t* byte) {
  if (!IsOpen() || !line_->SetReadTimeouts({0, 0, limitMs})) return -9;
  uint8_t holding = 0;
  uint32_t got = 0;
  const bool readOk = line_->Read(&holding, 1, &got);
  const bool restored = line_->SetReadTimeouts(kStandardTimeouts);
  if (!readOk) return -6;
  if (!restored) return -9;
  if (got == 0) return -20;
  if (byte) *byte = holding;
  return log_.IsOn() ? log_.Record(Direction::kRead, &holding, 1) : 0;
}

int SerialPort::SendByte(uint8_t byte) {
  PurgeInput();
  return Write(1, &byte);
}

}  // namespace paragon
