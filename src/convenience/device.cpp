/*
 * Packs plain arguments into the records the commands layer takes, runs one command over the
 * shared Link and folds its result code into 1 or 0. Amounts and rates pass through Hundredths,
 * which takes the address of a number rather than its value, so that number stays in scope until
 * the command has run. Calls that hand data back test the caller's pointers with caller::Writable
 * before writing through them. A few commands are run directly from here with a table and a
 * framing instead of through a function of the commands layer.
 */
#include "convenience/device.h"

#include <iterator>

#include "commands/command.h"
#include "commands/config.h"
#include "commands/receipt.h"
#include "commands/request.h"
#include "convenience/layer.h"
#include "platform/caller_memory.h"
#include "port/serial_port.h"

namespace paragon::convenience {
namespace {

// "$p" takes at most seven rates.
constexpr int32_t kMaxRates = 7;
// The deposit operation of LBDEP_P, which the display's deposit shares.
constexpr uint8_t kDisplayedDeposit = 6;
constexpr int32_t kClearDisplay = 2;
static_assert(kReplyTextCapacity == SerialPort::kRxBufferSize, "a reply text fits in a reply");

constexpr ParamDesc kPackagingTable[] = {commands::Text(20)};
constexpr ParamDesc kCashStateTable[] = {commands::Amount(10, 8, 2)};
// The values DfSendMDOn and DfSendMDOff give "#x". Its one-byte table, that of "#a", admits only
// 0 and 1: the serializer refuses both, nothing reaches the printer and the calls return 0, as
// they always have.
constexpr uint8_t kSwitchOn = 94;
constexpr uint8_t kSwitchOff = 95;

int32_t Switch(Link& link, uint8_t value) {
  return Done(commands::Run(link, commands::kConfirmed, "#x", commands::kSendModeTable, &value,
                            kCommandLimitMs));
}

}  // namespace

int32_t Feed(Link& link, int32_t lines) {
  return Done(commands::Feed(link, lines));
}

int32_t SetHeader(Link& link, const char* header) {
  return Done(commands::SetHeader(link, header, nullptr, nullptr));
}

int32_t SetVatRates(Link& link, int32_t count, const uint32_t* rates) {
  // The count is checked first because it bounds both the reads from `rates` and the writes to the
  // seven slots; it then also fits the uint8_t below.
  if (count < 1 || count > kMaxRates || !rates) return 0;
  AmountArg slots[kMaxRates];
  for (int32_t i = 0; i < count; ++i) slots[i] = Hundredths(rates + i);
  const PtuArgs args{uint8_t(count), 0, 0, 0, 0, slots, nullptr, nullptr};
  return Done(commands::SetVatRates(link, &args));
}

int32_t LogIn(Link& link, const char* shortId, const char* longId) {
  // The record takes the long id before the short one, the reverse of the parameters; both are
  // plain strings, so a swap would compile unnoticed.
  LoginArgs args{0, longId, shortId};
  return Done(commands::Login(link, &args));
}

int32_t LogOut(Link& link, const char* shortId, const char* longId) {
  LoginArgs args{0, longId, shortId};
  return Done(commands::Logout(link, &args));
}

int32_t SetClock(Link& link, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                 int32_t second) {
  // Each value is cut to its low byte, so a year of 2024 would go on as 232; the caller has to
  // pass a year that fits a byte.
  const ClockArgs args{uint8_t(year),   uint8_t(month),  uint8_t(day), uint8_t(hour),
                       uint8_t(minute), uint8_t(second), nullptr,      nullptr};
  return Done(commands::SetClock(link, &args));
}

int32_t ReadClock(Link& link, uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hour,
                  uint16_t* minute, uint16_t* second) {
  uint16_t* const fields[] = {year, month, day, hour, minute, second};
  // All six are checked before the request, so one bad pointer leaves the others unwritten and
  // sends nothing.
  for (uint16_t* field : fields) {
    if (!caller::Writable(field)) return 0;
  }
  ClockReading reading;
  if (commands::Clock(link, &reading) != PARAGON_OK) return 0;
  // The caller's numbers may lie at any address: they are stored byte by byte.
  const uint8_t values[] = {reading.year, reading.month,  reading.day,
                            reading.hour, reading.minute, reading.second};
  for (size_t i = 0; i < std::size(fields); ++i) caller::Store(fields[i], uint16_t{values[i]});
  return 1;
}

int32_t Display(Link& link, int32_t mode, const char* text) {
  return Done(commands::Display(link, mode, text));
}

int32_t ClearDisplay(Link& link) {
  return Done(commands::Display(link, kClearDisplay, ""));
}

int32_t DisplayDeposit(Link& link, uint32_t amount) {
  const DepositArgs args{Hundredths(&amount), nullptr, {nullptr, nullptr}};
  return Done(commands::TrsDeposit(link, kDisplayedDeposit, &args));
}

int32_t Identify(Link& link, char* name, char* version) {
  if (!name || !version) return 0;
  IdentityReply reply;
  if (commands::Identity(link, &reply) != PARAGON_OK) return 0;
  // The lengths are known only once the reply is in, so this check follows the exchange. Both
  // buffers are tested before the first copy, so one bad pointer leaves the other buffer
  // untouched.
  if (!caller::Writable(name, CopiedBytes(reply.name, kReplyTextCapacity)) ||
      !caller::Writable(version, CopiedBytes(reply.version, kReplyTextCapacity))) {
    return 0;
  }
  CopyText(name, reply.name, kReplyTextCapacity);
  CopyText(version, reply.version, kReplyTextCapacity);
  return 1;
}

int32_t SetErrorMode(Link& link, int32_t mode) {
  return Done(commands::ErrorMode(link, mode));
}

int32_t SetErrorModeWithDetails(Link& link, uint8_t* mode, char* command1, char* command2) {
  if (!caller::Writable(mode) || !caller::Writable(command1) || !caller::Writable(command2)) {
    return 0;
  }
  *command1 = 0;
  *command2 = 0;
  // `mode` is input and output: its value must reach the command before the next line clears it.
  const int result = commands::ErrorMode(link, *mode);
  *mode = 0;
  // Other failures carry no error number from the printer, so the zeros stay.
  if (result == PARAGON_ERR_DEVICE) {
    const DeviceErrorParts refusal = SplitDeviceError(link.deviceError);
    *mode = uint8_t(refusal.number);
    *command1 = refusal.command1;
    *command2 = refusal.command2;
  }
  return Done(result);
}

int32_t Packaging(Link& link, const char* text) {
  // The record is a single text pointer, so the parameter's address serves as the record; passing
  // `text` itself would have its characters read as a pointer.
  return Done(commands::Run(link, commands::kConfirmedWithChecksum, "#w", kPackagingTable, &text,
                            kCommandLimitMs));
}

int32_t CashState(Link& link, uint32_t amount) {
  const AmountArg slot = Hundredths(&amount);
  return Done(commands::Run(link, commands::kConfirmedWithChecksum, "#z", kCashStateTable, &slot,
                            kCommandLimitMs));
}

int32_t SwitchOn(Link& link) {
  return Switch(link, kSwitchOn);
}

int32_t SwitchOff(Link& link) {
  return Switch(link, kSwitchOff);
}

}  // namespace paragon::convenience
