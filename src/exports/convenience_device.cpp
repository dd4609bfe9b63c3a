// Exported convenience functions of the connection, the control bytes and the device.
#include "convenience/connection.h"
#include "convenience/device.h"
#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;

namespace {
// Exposes the connection, the control bytes and the device commands as flat stdcall functions that
// forward to the convenience layer. They work either on the whole link or on the port inside it,
// and both come from the one Library object, so a call acts on the connection that earlier calls
// left behind. Guard turns a call from the timeout dialog callback, or an exception, into a fixed
// result. That result differs by function (0, 1 or -1), so it has to be read per function.
Link& TheLink() {
  return Lib().link;
}
// This is the port inside the link, not a second one: closing it here also takes it from the
// commands sent through TheLink().
SerialPort& Port() {
  return Lib().link.port;
}
}  // namespace

// From the timeout dialog callback this returns 0 before Connect is reached, so the port of the
// exchange still in progress stays as it is.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfConnect(int32_t portNumber) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::Connect(TheLink(), portNumber); });
}

// A refused or throwing call gives 1 here but 0 in DfConnect, so one failure test does not fit
// both.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfDisconnect(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(1),
                        [&] { return convenience::Disconnect(Port()); });
}

// Kept for callers that clear the driver's queues; the port manages them itself.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfClearInBuff(void) {
  // Touches neither the library nor the port, so it needs no Guard and can be called even from the
  // timeout dialog callback.
  return 0;
}
// A second symbol for the entry point above, so a change to that body changes both functions. The
// 0 is the count of argument bytes: the target is DfClearInBuff@0 on 32-bit Windows and plain
// DfClearInBuff elsewhere. A parameter added to the target would need a new count here.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfClearOutBuff(void)
    PARAGON_ALIAS_OF(PARAGON_STDCALL_SYMBOL(DfClearInBuff, 0));

// Kept for callers that set read time-outs; the port keeps its own.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfSetRTimeouts(int32_t, int32_t) {
  // The arguments are ignored, and the body and the failure value are both 0, so callers get 0 in
  // every case.
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] { return 0; });
}

// Returns 1 when refused or on an exception, where DfCAN returns 0.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfBel(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(1),
                        [&] { return convenience::SendBell(Port()); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfCAN(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::SendCancel(Port()); });
}

// The failure value is -1 because it lies outside the range of a byte, 0 to 255; a 0 could be
// taken for a status byte with no bit set.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfENQ(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(-1),
                        [&] { return convenience::CashRegisterStatusByte(Port()); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDLE(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(-1),
                        [&] { return convenience::PrinterStatusByte(Port()); });
}

// Guard also gives 0 without asking the printer, so a 0 alone does not prove that the printer
// refused a command.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfLastCmdOk(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::LastCommandAccepted(Port()); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfFeed(int32_t lines) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::Feed(TheLink(), lines); });
}

// The unnamed first argument is ignored but has to stay: a stdcall function removes its own
// arguments from the stack on 32-bit Windows, so dropping it would break existing callers.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfSetHdr(int32_t, const char* header) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::SetHeader(TheLink(), header); });
}

// The pointer carries no length, so count has to describe it; neither is checked at this level.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfSetPTU(int32_t count, const uint32_t* rates) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::SetVatRates(TheLink(), count, rates); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfLogin(int32_t, const char* shortId, const char* longId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::LogIn(TheLink(), shortId, longId); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfLogout(int32_t, const char* shortId, const char* longId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::LogOut(TheLink(), shortId, longId); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSetCk(int32_t year, int32_t month, int32_t day,
                                               int32_t hour, int32_t minute, int32_t second) {
  // The parts go down unchecked from here, so a month of 13 still reaches convenience::SetClock.
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    return convenience::SetClock(TheLink(), year, month, day, hour, minute, second);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSendCk(uint16_t* year, uint16_t* month, uint16_t* day,
                                                uint16_t* hour, uint16_t* minute,
                                                uint16_t* second) {
  // When Guard refuses the call, none of the six destinations is written, so the caller must test
  // the result before using them.
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    return convenience::ReadClock(TheLink(), year, month, day, hour, minute, second);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDSP(int32_t mode, const char* text) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::Display(TheLink(), mode, text); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfClearDSP(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::ClearDisplay(TheLink()); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDSPDep(uint32_t amount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::DisplayDeposit(TheLink(), amount); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfIdRq(char* first, char* second) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::Identify(TheLink(), first, second); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSErMStd(int32_t mode) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::SetErrorMode(TheLink(), mode); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSErMExt(uint8_t* mode, char* command1, char* command2) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // mode is a pointer here but a plain value in DfSErMStd, so the two calls cannot be swapped.
    return convenience::SetErrorModeWithDetails(TheLink(), mode, command1, command2);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfOpak(int32_t, const char* text) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::Packaging(TheLink(), text); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfStoCsh(uint32_t amount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::CashState(TheLink(), amount); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSendMDOn(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::SwitchOn(TheLink()); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSendMDOff(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::SwitchOff(TheLink()); });
}
