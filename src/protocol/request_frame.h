// The request frame: the command being sent, its fields already formatted as text, and the
// bytes of its frame built in the port's TxBuffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paragon/paragon.h"
#include "protocol/param_desc.h"

namespace paragon {

class RequestFrame {
 public:
  static constexpr uint32_t kCapacity = 2048;

  // Walks the descriptor table over the packed argument record and fills the field list.
  // 0, -1, or a PARAM_ERR_* code OR-ed with the failing descriptor's index.
  int Setup(uint8_t flags, const char* code, uint32_t tableBytes, const ParamDesc* table,
            const void* args);
  // 0, or -29 when the frame would exceed `capacity` (nothing written then).
  int Build(uint32_t capacity, uint8_t* target, uint32_t* length) const;
  // Builds into TxBuffer, purges input, writes, flushes the log line. 0, -10, -29, -8, -7.
  int Send();

  uint8_t Flags() const { return flags_; }
  const char* Code() const { return code_; }
  uint32_t FieldCount() const { return uint32_t(texts_.size()); }
  uint32_t CodePosition() const { return codePosition_; }
  const std::string& FieldText(uint32_t i) const { return texts_[i]; }
  uint8_t FieldType(uint32_t i) const { return types_[i]; }
  int32_t FieldLength(uint32_t i) const { return lengths_[i]; }

 private:
  uint8_t flags_ = 0;
  char code_[3] = {};
  uint32_t codePosition_ = 0;
  // Storage is kept from command to command so that steady state allocates nothing.
  std::vector<std::string> texts_;
  std::vector<uint8_t> types_;
  std::vector<int32_t> lengths_;
};

// The library's only amount converter: an unsigned 32-bit count of hundredths as "%u.%02u".
int PARAGON_CDECL AmountToText(const void* source, char* buffer);

}  // namespace paragon
