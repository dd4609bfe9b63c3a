// The request frame: the command being sent, its fields already formatted as text, and the
// bytes of its frame built in the port's TxBuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "paragon/paragon.h"
#include "port/serial_port.h"
#include "protocol/param_desc.h"

namespace paragon {

class RequestFrame {
 public:
  // Frames are built in the port's TxBuffer, so they can never be longer than it.
  static constexpr uint32_t kCapacity = SerialPort::kTxBufferSize;
  // The converter's output buffer: 31 characters and the terminating zero.
  static constexpr size_t kAmountBufferSize = 32;

  // Frames are sent on `port`; setting up a command clears `deviceError`.
  RequestFrame(SerialPort& port, uint32_t& deviceError) : port_(port), deviceError_(deviceError) {}

  // Walks the descriptor table over the packed argument record and fills the field list.
  // PARAGON_OK, PARAGON_ERR_ARGUMENT, or a PARAM_ERR_* code OR-ed with the failing descriptor's
  // index.
  int Setup(uint8_t flags, const char* code, uint32_t tableBytes, const ParamDesc* table,
            const void* args);
  // PARAGON_OK, or PARAGON_ERR_FRAME_TOO_LONG when the frame would exceed `capacity` (nothing
  // written then); PARAGON_ERR_ARGUMENT for null pointers.
  int Build(uint32_t capacity, uint8_t* target, uint32_t* length) const;
  // Builds into TxBuffer, purges input, writes, flushes the log line. PARAGON_OK, or
  // PARAGON_ERR_NOT_OPEN, _FRAME_TOO_LONG, _PORT_WRITE or _LOG_WRITE.
  int Send();

  uint8_t Flags() const { return flags_; }
  const char* Code() const { return code_; }
  uint32_t FieldCount() const { return count_; }
  uint32_t CodePosition() const { return codePosition_; }
  const std::string& FieldText(uint32_t i) const { return texts_[i]; }
  uint8_t FieldType(uint32_t i) const { return types_[i]; }
  int32_t FieldLength(uint32_t i) const { return lengths_[i]; }

 private:
  friend class Serializer;

  void Clear();
  void Append(const char* text, size_t length, uint8_t type);
  void AppendAbsent(uint8_t type);

  SerialPort& port_;
  uint32_t& deviceError_;
  uint8_t flags_ = 0;
  char code_[3] = {};
  uint32_t count_ = 0;
  uint32_t codePosition_ = 0;
  // The lists only grow; the first count_ entries are the current command's fields. Strings are
  // assigned in place so that steady state allocates nothing.
  std::vector<std::string> texts_;
  std::vector<uint8_t> types_;
  std::vector<int32_t> lengths_;
  char amountBuffer_[kAmountBufferSize] = {};
};

// The library's only amount converter: an unsigned 32-bit count of hundredths as "%u.%02u".
int PARAGON_CDECL AmountToText(const void* source, char* buffer);

}  // namespace paragon
