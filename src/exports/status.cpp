// Exported control bytes, status queries, the printer's last error and the timeout dialog.
#include "port/status.h"

#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using exports::Shield;

namespace {

// Sends control bytes and status queries straight through the shared port, and gives access to the
// device error and the timeout dialog. Small local functions do the work, and the exports at the
// end give them their public names.
SerialPort& Port() {
  return Lib().link.port;
}

// One body serves both the plain and the I_ record; the exported parameter type decides Record.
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
// The two functions a timeout dialog callback may call: they only read or replace a value.
int32_t DeviceError() {
  // The bits are kept, so a top byte of 0x80 or more reads as negative: 0x80000001 becomes
  // -2147483647.
  return static_cast<int32_t>(Lib().link.deviceError);
}
int SetDialog(TimeoutDialogFunc f) {
  return Shield(exports::kResultCodeFailures, [f] {
    // Null is refused before the assignment, so the dialog already set stays in force.
    if (!f) return int(PARAGON_ERR_ARGUMENT);
    Lib().link.response.SetTimeoutDialog(f);
    return int(PARAGON_OK);
  });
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
PARAGON_EXPORT int32_t PARAGON_CDECL GetDeviceError(void) {
  return DeviceError();
}
// Without parameters there is no stack cleanup to differ between cdecl and stdcall, so one body
// can serve both names. The setter has a parameter and needs two.
PARAGON_EXPORT int32_t PARAGON_STDCALL p_GetDeviceError(void) PARAGON_ALIAS_OF("GetDeviceError");
PARAGON_EXPORT ResultCode PARAGON_CDECL SetTimeoutDialogFunc(TimeoutDialogFunc f) {
  return SetDialog(f);
}
PARAGON_EXPORT ResultCode PARAGON_STDCALL p_SetTimeoutDialogFunc(TimeoutDialogFunc f) {
  return SetDialog(f);
}
