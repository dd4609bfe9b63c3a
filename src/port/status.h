// Control bytes and the ENQ/DLE status queries.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"
#include "port/serial_port.h"

namespace paragon {

namespace control {
constexpr uint8_t kEnq = 0x05, kAck = 0x06, kBel = 0x07, kDle = 0x10, kNak = 0x15, kCan = 0x18;
}

// ENQ and DLE, answered by one status byte whose bits fill the record (highest bit first).
// PARAGON_OK; PARAGON_ERR_ARGUMENT for a null record or a closed port; PARAM_ERR_ACCESS for a
// record that cannot be written (nothing is sent then); the port's read errors;
// PARAGON_ERR_ENQ_ANSWER or PARAGON_ERR_DLE_ANSWER for a byte of another kind. The second
// family's records take one bit more and leave the traffic log's line pending.
int QueryCashRegisterStatus(SerialPort& port, CashRegisterStatus* status);
int QueryCashRegisterStatus(SerialPort& port, I_CashRegisterStatus* status);
int QueryPrinterStatus(SerialPort& port, PrinterStatus* status);
int QueryPrinterStatus(SerialPort& port, I_PrinterStatus* status);

}  // namespace paragon
