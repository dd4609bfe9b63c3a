// Exported control bytes, status queries, the printer's last error and the timeout dialog.
#include "port/status.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;

namespace {

SerialPort& Port() {
  return Lib().link.port;
}

template <typename Record>
int CashRegister(Record* s) {
  return QueryCashRegisterStatus(Port(), s);
}
template <typename Record>
int Printer(Record* s) {
  return QueryPrinterStatus(Port(), s);
}

int SendAck() {
  return Port().SendByte(control::kAck);
}
int SendNak() {
  return Port().SendByte(control::kNak);
}
int SendBel() {
  return Port().SendByte(control::kBel);
}
int SendCan() {
  return Port().SendByte(control::kCan);
}
int32_t DeviceError() {
  return static_cast<int32_t>(Lib().link.deviceError);
}

int SetDialog(TimeoutDialogFunc f) {
  if (!f) return PARAGON_ERR_ARGUMENT;
  Lib().link.response.SetTimeoutDialog(f);
  return PARAGON_OK;
}

}  // namespace

PARAGON_DEFINE_TWINS(ResultCode, GetStatus_CashRegister, (CashRegisterStatus * s), CashRegister,
                     (s))
PARAGON_DEFINE_TWINS(ResultCode, I_GetStatus_CashRegister, (I_CashRegisterStatus * s), CashRegister,
                     (s))
PARAGON_DEFINE_TWINS(ResultCode, GetStatus_Printer, (PrinterStatus * s), Printer, (s))
PARAGON_DEFINE_TWINS(ResultCode, I_GetStatus_Printer, (I_PrinterStatus * s), Printer, (s))
PARAGON_DEFINE_SHARED(ResultCode, Send_ACK, SendAck)
PARAGON_DEFINE_SHARED(ResultCode, Send_NACK, SendNak)
PARAGON_DEFINE_SHARED(ResultCode, Send_BEL, SendBel)
PARAGON_DEFINE_SHARED(ResultCode, Send_CAN, SendCan)
PARAGON_DEFINE_SHARED(int32_t, GetDeviceError, DeviceError)
PARAGON_DEFINE_TWINS(ResultCode, SetTimeoutDialogFunc, (TimeoutDialogFunc f), SetDialog, (f))
