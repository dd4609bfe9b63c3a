// Control bytes and the ENQ/DLE status queries.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"

namespace paragon {

namespace control {
constexpr uint8_t kEnq = 0x05, kAck = 0x06, kBel = 0x07, kDle = 0x10, kNak = 0x15, kCan = 0x18;
}

int QueryCashRegisterStatus(CashRegisterStatus* status);

}  // namespace paragon
