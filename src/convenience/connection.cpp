#include "convenience/connection.h"

#include <cstdio>

#include "commands/config.h"
#include "commands/receipt.h"
#include "port/status.h"

namespace paragon::convenience {
namespace {

constexpr int32_t kConnectBaud = 9600;
// The printer answers a refused command with its error number (rather than a bare "0#Z").
constexpr int32_t kErrorModeReported = 3;
// What DfENQ and DfDLE return on any failure: all bits set.
constexpr int32_t kQueryFailed = -1;

}  // namespace

// Only the cancel must succeed: it proves that a printer answers.
int32_t Connect(Link& link, int32_t portNumber) {
  char name[sizeof "COM255"];
  std::snprintf(name, sizeof name, "COM%u", unsigned(uint8_t(portNumber)));
  if (link.port.Open(name, kConnectBaud) != PARAGON_OK) {
    (void)link.port.Close();
    return 0;
  }
  (void)commands::ErrorMode(link, kErrorModeReported);
  (void)link.port.SendByte(control::kCan);
  if (commands::Cancel(link, nullptr, nullptr) != PARAGON_OK) {
    (void)link.port.Close();
    return 0;
  }
  return 1;
}

int32_t Disconnect(SerialPort& port) {
  (void)port.Close();
  return 1;
}

int32_t SendBell(SerialPort& port) {
  (void)port.SendByte(control::kBel);
  return 1;
}

int32_t SendCancel(SerialPort& port) {
  (void)port.SendByte(control::kCan);
  return 0;
}

// The status bytes rebuilt from their flags equal the bytes the printer sent.
int32_t CashRegisterStatusByte(SerialPort& port) {
  CashRegisterStatus s;
  if (QueryCashRegisterStatus(port, &s) != PARAGON_OK) return kQueryFailed;
  return 0x60 + 8 * s.Bit3 + 4 * s.Bit2 + 2 * s.Bit1 + s.Bit0;
}

int32_t PrinterStatusByte(SerialPort& port) {
  PrinterStatus s;
  if (QueryPrinterStatus(port, &s) != PARAGON_OK) return kQueryFailed;
  return 0x70 + 4 * s.Bit2 + 2 * s.Bit1 + s.Bit0;
}

int32_t LastCommandAccepted(SerialPort& port) {
  CashRegisterStatus s;
  return QueryCashRegisterStatus(port, &s) == PARAGON_OK && s.Bit2 == 1 ? 1 : 0;
}

}  // namespace paragon::convenience
