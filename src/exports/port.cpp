// Exported serial port and traffic log functions.
#include "exports/export.h"
#include "exports/library.h"

using paragon::Lib;

namespace {
// Adapts the shared link's port and its traffic log to plain functions that the export macros can
// call with the caller's arguments alone. Guard refuses them all during the timeout dialog
// callback.
int Open(const char* name, int32_t baud) {
  return Lib().link.port.Open(name, baud);
}
// Takes no arguments because the shared form calls its body as body().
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
