// The connection and the control bytes, as the Df functions give them: truth values and status
// bytes.
#pragma once

#include <cstdint>

#include "port/serial_port.h"
#include "protocol/link.h"

namespace paragon::convenience {

// DfConnect: opens COMn (n the low byte of portNumber) at 9600 baud, sets error mode 3, resets
// the link with CAN and cancels any open transaction. 1 when the printer confirmed the cancel;
// otherwise 0 with the port closed.
int32_t Connect(Link& link, int32_t portNumber);
// DfDisconnect: always 1.
int32_t Disconnect(SerialPort& port);
// DfBel: always 1. DfCAN: always 0.
int32_t SendBell(SerialPort& port);
int32_t SendCancel(SerialPort& port);
// DfENQ, DfDLE: the status byte as received, or -1 on any failure.
int32_t CashRegisterStatusByte(SerialPort& port);
int32_t PrinterStatusByte(SerialPort& port);
// DfLastCmdOk: 1 when the ENQ status says the last command was accepted, else 0.
int32_t LastCommandAccepted(SerialPort& port);

}  // namespace paragon::convenience
