// Exported serial port and traffic log functions.
#include "exports/export.h"
#include "exports/library.h"

using paragon::Lib;

namespace {
int Open(const char* name, int32_t baud) {
  return Lib().link.port.Open(name, baud);
}
int Close() {
  return Lib().link.port.Close();
}
int SetBaudRate(int32_t baud) {
  return Lib().link.port.SetBaudRate(baud);
}
int LoggingStart(const char* path) {
  return Lib().link.port.Log().Start(path);
}
int LoggingStop() {
  return Lib().link.port.Log().Stop();
}
}  // namespace

PARAGON_DEFINE_TWINS(ResultCode, Port_Open, (const char* name, int32_t baud), Open, (name, baud))
PARAGON_DEFINE_SHARED(ResultCode, Port_Close, Close)
PARAGON_DEFINE_TWINS(ResultCode, Port_SetBaudRate, (int32_t baud), SetBaudRate, (baud))
PARAGON_DEFINE_TWINS(ResultCode, Port_LoggingStart, (const char* path), LoggingStart, (path))
PARAGON_DEFINE_SHARED(ResultCode, Port_LoggingStop, LoggingStop)

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDisconnect(void) {
  (void)Close();
  return 1;
}

// Kept for callers that clear the driver's queues; the port manages them itself.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfClearInBuff(void) {
  return 0;
}
// GCC sees that DfClearInBuff cannot throw and wants its alias to say so; clang refuses an
// alias that is declared noexcept when the header's declaration is not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-attributes"
#endif
PARAGON_EXPORT int32_t PARAGON_STDCALL DfClearOutBuff(void)
    __attribute__((alias(PARAGON_STDCALL_SYMBOL(DfClearInBuff, 0))));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSetRTimeouts(int32_t, int32_t) {
  return 0;
}
