#include "port/status.h"

#include "platform/caller_memory.h"

namespace paragon {
namespace {

// One status query: the byte sent, the pattern an answer must carry in its upper bits, and the
// number of flag bits stored (highest first) into consecutive int32 fields of the caller's
// record.
struct StatusQuery {
  uint8_t query;
  uint8_t patternMask;
  uint8_t pattern;
  int flagBits;
  int rejected;
  bool flushLog;  // the standard queries write out the log line; the second family's don't
};

constexpr StatusQuery kCashRegister{control::kEnq, 0xF0, 0x60, 4, PARAGON_ERR_ENQ_ANSWER, true};
constexpr StatusQuery kCashRegisterSecond{control::kEnq,          0xE0, 0x60, 5,
                                          PARAGON_ERR_ENQ_ANSWER, false};
constexpr StatusQuery kPrinter{control::kDle, 0xF8, 0x70, 3, PARAGON_ERR_DLE_ANSWER, true};
constexpr StatusQuery kPrinterSecond{control::kDle, 0xF0, 0x40, 4, PARAGON_ERR_DLE_ANSWER, false};

constexpr uint32_t kAnswerLimitMs = 1000;

int Query(SerialPort& port, const StatusQuery& q, void* record, size_t recordBytes) {
  if (!record || !port.IsOpen()) return PARAGON_ERR_ARGUMENT;
  if (!caller::Writable(static_cast<uint8_t*>(record), recordBytes)) return PARAM_ERR_ACCESS;
  port.PurgeInput();
  port.TxBuffer()[0] = q.query;
  (void)port.Write(1, port.TxBuffer());  // a byte that never left shows up as a missing answer
  uint8_t& answer = port.RxBuffer()[0];
  if (int r = port.ReadByte(kAnswerLimitMs, &answer); r != PARAGON_OK) return r;
  if ((answer & q.patternMask) != q.pattern) return q.rejected;
  auto* field = static_cast<uint8_t*>(record);
  for (int i = 0; i < q.flagBits; ++i, field += sizeof(int32_t)) {
    caller::Store<int32_t>(field, (answer >> (q.flagBits - 1 - i)) & 1);
  }
  if (q.flushLog) (void)port.Log().FlushLine();
  return PARAGON_OK;
}

}  // namespace

// Each record is exactly its flag fields, highest bit first.
static_assert(sizeof(CashRegisterStatus) == 4 * sizeof(int32_t));
static_assert(sizeof(I_CashRegisterStatus) == 5 * sizeof(int32_t));
static_assert(sizeof(PrinterStatus) == 3 * sizeof(int32_t));
static_assert(sizeof(I_PrinterStatus) == 4 * sizeof(int32_t));

int QueryCashRegisterStatus(SerialPort& port, CashRegisterStatus* s) {
  return Query(port, kCashRegister, s, sizeof *s);
}
int QueryCashRegisterStatus(SerialPort& port, I_CashRegisterStatus* s) {
  return Query(port, kCashRegisterSecond, s, sizeof *s);
}
int QueryPrinterStatus(SerialPort& port, PrinterStatus* s) {
  return Query(port, kPrinter, s, sizeof *s);
}
int QueryPrinterStatus(SerialPort& port, I_PrinterStatus* s) {
  return Query(port, kPrinterSecond, s, sizeof *s);
}

}  // namespace paragon
