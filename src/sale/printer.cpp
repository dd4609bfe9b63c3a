/*
 * Brings the printer link up and down and reads back state, identity and clock through the request
 * functions in commands. Open runs its steps in a fixed order and returns at the first failure,
 * with the port left open once it has been opened. The generation it stores decides which status
 * request State sends later, so State needs a type from Open or DetectPrinterType. The queries
 * report failure through their result value: zero bits, an empty text or the computer's own time.
 */
#include "sale/printer.h"

#include <cstring>

#include "commands/config.h"
#include "commands/request.h"
#include "platform/platform.h"
#include "port/status.h"

namespace paragon::sale {
namespace {

constexpr int32_t kBaud = 9600;
constexpr int32_t kErrorModeWithErrorFrames = 3;
// Lets the printer finish what it prints before the line goes down, and settle after.
constexpr uint32_t kClosePauseMs = 200;
constexpr uint16_t kStateBit5 = 0x20;
constexpr int kYearBase = 2000;

// The first four status bytes, with which both status replies begin.
bool StatusBytes(Link& link, int32_t printerType, uint8_t (&bytes)[4]) {
  if (printerType == kNewerPrinter) {
    StatusRecord record;
    if (commands::Status(link, &record) != PARAGON_OK) return false;
    std::memcpy(bytes, record.status, sizeof bytes);
    return true;
  }
  // Any type other than the two known ones sends nothing and returns false, so State then gets
  // only its DLE bits.
  if (printerType == kOlderPrinter) {
    uint8_t variant = 0;
    OldStatusRecord record;
    if (commands::OldStatus(link, &variant, &record) != PARAGON_OK) return false;
    std::memcpy(bytes, record.variant1.status, sizeof bytes);  // every variant begins so
    return true;
  }
  return false;
}

}  // namespace

int32_t DetectPrinterType(Link& link) {
  StatusRecord record;
  if (commands::Status(link, &record) == PARAGON_OK) return kNewerPrinter;
  uint8_t variant = 0;
  OldStatusRecord oldRecord;
  if (commands::OldStatus(link, &variant, &oldRecord) == PARAGON_OK) return kOlderPrinter;
  return kNoPrinter;
}

int32_t Open(Link& link, int32_t& printerType, VatTable& table, const char* port) {
  if (link.port.Open(port, kBaud) != PARAGON_OK) return kOpenNoPrinter;
  // Stored even when nothing answered, so a failed detection overwrites an earlier type with
  // kNoPrinter.
  printerType = DetectPrinterType(link);
  if (printerType == kNoPrinter) return kOpenNoPrinter;
  // A failed status query leaves this bit 0, so Open stops here only when the printer itself
  // reported the condition.
  if (State(link, printerType) & kStateBit5) return kOpenStateBit5;
  if (commands::ErrorMode(link, kErrorModeWithErrorFrames) != PARAGON_OK) return kOpenNoErrorMode;
  return RefreshVatTable(link, table) ? kOpenReady : kOpenNoRates;
}

void Close(SerialPort& port) {
  platform::SleepMs(kClosePauseMs);
  (void)port.Close();
  platform::SleepMs(kClosePauseMs);
}

uint16_t State(Link& link, int32_t printerType) {
  uint16_t state = 0;
  uint8_t b[4];
  if (StatusBytes(link, printerType, b)) {
    // The first byte counts when it is 0, the other three when they are 1: bytes 0, 0, 1, 0 give
    // 0x10 | 0x20 = 0x30.
    state |= (b[1] == 1 ? 0x08 : 0) | (b[0] == 0 ? 0x10 : 0) | (b[2] == 1 ? 0x20 : 0) |
             (b[3] == 1 ? 0x40 : 0);
  }
  PrinterStatus dle{};
  if (QueryPrinterStatus(link.port, &dle) == PARAGON_OK) {
    state |= (dle.Bit2 ? 0x01 : 0) | (dle.Bit1 ? 0x02 : 0) | (dle.Bit0 ? 0x04 : 0);
  }
  return state;
}

const char* PrinterInfo(Link& link, char (&buffer)[kPrinterInfoCapacity]) {
  std::memset(buffer, 0, sizeof buffer);
  IdentityReply reply{};
  if (commands::Identity(link, &reply) != PARAGON_OK) return buffer;
  // The printer's texts are short; a longer pair is cut so that the zero still fits.
  size_t used = 0;
  for (const char* part : {reply.name, ", ver. ", reply.version}) {
    // One byte is held back for the zero left by the memset: after a 5-character name, 506 remain
    // for the separator.
    const size_t room = sizeof buffer - 1 - used;
    const size_t length = part ? strnlen(part, room) : 0;
    std::memcpy(buffer + used, part, length);
    used += length;
  }
  return buffer;
}

SYSTEMTIME* PrinterTime(Link& link, SYSTEMTIME& record) {
  const platform::LocalTime now = platform::GetLocalTime();
  record = {};
  record.wYear = uint16_t(now.year);
  record.wMonth = uint16_t(now.month);
  record.wDayOfWeek = uint16_t(now.dayOfWeek);
  record.wDay = uint16_t(now.day);
  record.wHour = uint16_t(now.hour);
  record.wMinute = uint16_t(now.minute);
  record.wSecond = uint16_t(now.second);
  record.wMilliseconds = uint16_t(now.milliseconds);
  ClockReading printer{};
  // On failure the record already holds the full local time, and the caller gets no sign of the
  // difference.
  if (commands::Clock(link, &printer) != PARAGON_OK) return &record;
  // The printer's day of week is not asked: the computer's stays, as do its seconds.
  record.wYear = uint16_t(kYearBase + printer.year);
  record.wMonth = printer.month;
  record.wDay = printer.day;
  record.wHour = printer.hour;
  record.wMinute = printer.minute;
  return &record;
}

}  // namespace paragon::sale
