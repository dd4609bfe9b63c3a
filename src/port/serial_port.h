// The one serial port: handle, line settings, standard read time-outs, the two working buffers
// and the traffic log.
#pragma once

#include <cstdint>
#include <memory>

#include "paragon/paragon.h"
#include "platform/platform.h"
#include "port/traffic_log.h"

namespace paragon {

class SerialPort {
 public:
  static constexpr uint32_t kTxBufferSize = 2048;
  static constexpr uint32_t kRxBufferSize = 1024;
  // In force at all times except inside ReadByte.
  static constexpr platform::ReadTimeouts kStandardTimeouts{20, 20, 20};

  ~SerialPort() { (void)Close(); }

  int Open(const char* name, int32_t baud);
  int Close();
  int SetBaudRate(int32_t baud);
  bool IsOpen() const { return line_ != nullptr; }
  void PurgeInput();
  int Write(uint32_t count, const uint8_t* data);
  int Read(uint32_t count, uint32_t* received, uint8_t* buffer);
  int ReadByte(uint32_t limitMs, uint8_t* byte);
  int SendByte(uint8_t byte);

  // Exist only while the port is open.
  uint8_t* TxBuffer() { return tx_.get(); }
  uint8_t* RxBuffer() { return rx_.get(); }
  TrafficLog& Log() { return log_; }

 private:
  void CleanUp();

  std::unique_ptr<platform::SerialLine> line_;
  std::unique_ptr<uint8_t[]> tx_;
  std::unique_ptr<uint8_t[]> rx_;
  uint32_t baud_ = 0;
  TrafficLog log_;
};

}  // namespace paragon
