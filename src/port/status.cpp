#include "port/status.h"

#include "exports/export.h"
#include "library.h"

namespace paragon {
namespace {

// One status query: the byte sent, the pattern an answer must carry in its upper bits, and the
// number of flag bits stored (highest first) into consecutive int32 fields.
struct StatusQuery {
  uint8_t query;
  uint8_t patternMask;
  uint8_t pattern;
  int flagBits;
  int rejected;
  bool flushLog;  // the standard queries write out the log line; the second family's don't
};

constexpr StatusQuery kCashRegister{control::kEnq, 0xF0, 0x60, 4, -52, true};
constexpr StatusQuery kCashRegisterSecond{control::kEnq, 0xE0, 0x60, 5, -52, false};
constexpr StatusQuery kPrinter{control::kDle, 0xF8, 0x70, 3, -53, true};
constexpr StatusQuery kPrinterSecond{control::kDle, 0xF0, 0x40, 4, -53, false};

int Query(const StatusQuery& q, int32_t* fields) {
  SerialPort& port = Lib().port;
  if (!fields || !port.IsOpen()) return -1;
  port.PurgeInput();
  port.TxBuffer()[0] = q.query;
  (void)port.Write(1, port.TxBuffer());  // a byte that never left shows up as a missing answer
  uint8_t& answer = port.RxBuffer()[0];
  if (int r = port.ReadByte(1000, &answer); r != 0) return r;
  if ((answer & q.patternMask) != q.pattern) return q.rejected;
  for (int i = 0; i < q.flagBits; ++i) fields[i] = (answer >> (q.flagBits - 1 - i)) & 1;
  if (q.flushLog) (void)port.Log().FlushLine();
  return 0;
}

int CashRegister(CashRegisterStatus* s) {
  return Query(kCashRegister, s ? &s->Bit3 : nullptr);
}
int CashRegisterSecond(I_CashRegisterStatus* s) {
  return Query(kCashRegisterSecond, s ? &s->Bit4 : nullptr);
}
int Printer(PrinterStatus* s) {
  return Query(kPrinter, s ? &s->Bit2 : nullptr);
}
int PrinterSecond(I_PrinterStatus* s) {
  return Query(kPrinterSecond, s ? &s->Bit3 : nullptr);
}

int SendAck() {
  return Lib().port.SendByte(control::kAck);
}
int SendNak() {
  return Lib().port.SendByte(control::kNak);
}
int SendBel() {
  return Lib().port.SendByte(control::kBel);
}
int SendCan() {
  return Lib().port.SendByte(control::kCan);
}
int32_t DeviceError() {
  return static_cast<int32_t>(Lib().deviceError);
}

}  // namespace

int QueryCashRegisterStatus(CashRegisterStatus* status) {
  return CashRegister(status);
}

}  // namespace paragon

using namespace paragon;

PARAGON_DEFINE_TWINS(ResultCode, GetStatus_CashRegister, (CashRegisterStatus * s), CashRegister,
                     (s))
PARAGON_DEFINE_TWINS(ResultCode, I_GetStatus_CashRegister, (I_CashRegisterStatus * s),
                     CashRegisterSecond, (s))
PARAGON_DEFINE_TWINS(ResultCode, GetStatus_Printer, (PrinterStatus * s), Printer, (s))
PARAGON_DEFINE_TWINS(ResultCode, I_GetStatus_Printer, (I_PrinterStatus * s), PrinterSecond, (s))
PARAGON_DEFINE_SHARED(ResultCode, Send_ACK, SendAck)
PARAGON_DEFINE_SHARED(ResultCode, Send_NACK, SendNak)
PARAGON_DEFINE_SHARED(ResultCode, Send_BEL, SendBel)
PARAGON_DEFINE_SHARED(ResultCode, Send_CAN, SendCan)
PARAGON_DEFINE_SHARED(int32_t, GetDeviceError, DeviceError)

PARAGON_EXPORT int32_t PARAGON_STDCALL DfBel(void) {
  (void)SendBel();
  return 1;
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfCAN(void) {
  (void)SendCan();
  return 0;
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfENQ(void) {
  CashRegisterStatus s;
  if (CashRegister(&s) != 0) return -1;
  return 0x60 + 8 * s.Bit3 + 4 * s.Bit2 + 2 * s.Bit1 + s.Bit0;
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDLE(void) {
  PrinterStatus s;
  if (Printer(&s) != 0) return -1;
  return 0x70 + 4 * s.Bit2 + 2 * s.Bit1 + s.Bit0;
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfLastCmdOk(void) {
  CashRegisterStatus s;
  return CashRegister(&s) == 0 && s.Bit2 == 1 ? 1 : 0;
}
