/*
 * Fetches the printer's status or an error report and stores it in memory the caller supplies.
 * Since that memory may be missing or unwritable, outputs are probed through the caller helpers
 * before the first byte is stored, so a failed probe leaves them untouched. DecodeStatus first
 * rejects null outputs, then requests the status, picks the record variant by its number of rates
 * and lets Spread convert and store it. ErrorReport sends nothing: it sets its outputs to zero and
 * then waits for a frame.
 */
#include "convenience/status.h"

#include <cstring>
#include <iterator>

#include "commands/command.h"
#include "commands/request.h"
#include "convenience/layer.h"
#include "platform/caller_memory.h"
#include "port/serial_port.h"

namespace paragon::convenience {
namespace {

static_assert(kRawStatusCapacity == SerialPort::kRxBufferSize, "the reply data fits in a reply");

// Checked before anything is sent, so a missing output costs no exchange with the printer. Whether
// the memory can be written is tested later by Writable, once the number of rates and the closing
// text are known.
bool Complete(const DecodedStatus& out) {
  for (const uint8_t* b : out.statusBytes) {
    if (!b) return false;
  }
  return out.rateCount && out.ninthByte && out.rates && out.intField && out.amounts &&
         out.lastAmount && out.closingText;
}

// Indexes into the record's status bytes, counted from 0. Index 4, which is status byte 5, is left
// out.
constexpr size_t kPassedStatusBytes[7] = {0, 1, 2, 3, 5, 6, 7};

// Every output the variant with k rates fills, the closing text as long as it comes.
bool Writable(const DecodedStatus& out, size_t k, const char* closing) {
  for (uint8_t* b : out.statusBytes) {
    if (!caller::Writable(b)) return false;
  }
  return caller::Writable(out.rateCount) && caller::Writable(out.ninthByte) &&
         caller::Writable(out.rates, k) && caller::Writable(out.intField) &&
         caller::Writable(out.amounts, k) && caller::Writable(out.lastAmount) &&
         caller::Writable(out.closingText, CopiedBytes(closing, kClosingTextCapacity));
}

// The record of the variant with k rates: the integer, k + 2 amounts, the closing text. The
// caller's integers may lie at any address: they are stored byte by byte.
template <typename Record>
int32_t Spread(const Record& record, const DecodedStatus& out) {
  // The number of rates follows from the record type: the size of its array of text pointers
  // divided by the size of one pointer.
  constexpr uint8_t k = sizeof(Record::vatRates) / sizeof(const char*);
  // Has to come before the first store: a failure found halfway would leave the caller with a
  // partly filled status.
  if (!Writable(out, k, record.closing)) return 0;
  caller::Store(out.rateCount, k);
  for (size_t i = 0; i < std::size(kPassedStatusBytes); ++i) {
    caller::Store(out.statusBytes[i], record.status[kPassedStatusBytes[i]]);
  }
  caller::Store(out.ninthByte, record.ninthByte);
  for (uint8_t i = 0; i < k; ++i) {
    caller::Store(out.rates + i, TextToHundredths(record.vatRates[i]));
    caller::Store(out.amounts + i, TextToHundredths(record.amounts[i]));
  }
  caller::Store(out.intField, int32_t{record.value});
  // Index k is skipped on purpose. With k = 3 the record holds amounts 0 to 4: the loop stores 0
  // to 2, 3 is not passed on, and 4 goes here.
  caller::Store(out.lastAmount, TextToHundredths(record.amounts[k + 1]));
  CopyText(out.closingText, record.closing, kClosingTextCapacity);
  return 1;
}

}  // namespace

int32_t RawStatus(Link& link, char* destination) {
  if (!destination) return 0;
  const int result = commands::RequestOldStatus(link);
  link.response.SetReplyDescription(nullptr);
  // The destination can be probed only now, because the length to test is that of the reply just
  // received.
  if (result != PARAGON_OK || !caller::Writable(destination, link.response.DataLength())) return 0;
  caller::Copy(destination, link.response.Data(), link.response.DataLength());
  return 1;
}

int32_t DecodeStatus(Link& link, const DecodedStatus& out) {
  if (!Complete(out)) return 0;
  uint8_t k = 0;
  OldStatusRecord record;
  if (commands::OldStatus(link, &k, &record) != PARAGON_OK) return 0;
  // The texts point into the reply storage: everything is converted or copied before returning.
  switch (k) {
    case 1:
      return Spread(record.variant1, out);
    case 2:
      return Spread(record.variant2, out);
    case 3:
      return Spread(record.variant3, out);
    case 4:
      return Spread(record.variant4, out);
    case 5:
      return Spread(record.variant5, out);
    case 6:
      return Spread(record.variant6, out);
    default:
      // A count outside 1 to 6 has no matching variant, so nothing is stored.
      return 0;
  }
}

int32_t ErrorReport(Link& link, uint8_t* errorNumber, char* command1, char* command2) {
  // Probed before the wait, so that no frame is taken from the printer when its contents could not
  // be stored.
  if (!caller::Writable(errorNumber) || !caller::Writable(command1) ||
      !caller::Writable(command2)) {
    return 0;
  }
  *errorNumber = 0;
  *command1 = 0;
  *command2 = 0;
  const int result = link.response.Receive(commands::kConfirmed, false, kCommandLimitMs);
  // A good result leaves the zeros set above as the answer.
  if (result == PARAGON_OK) return 1;
  link.response.SetReplyDescription(nullptr);
  // Only this result comes with a printer error to split into number and command; after any other
  // failure the outputs stay zero.
  if (result != PARAGON_ERR_DEVICE) return 0;
  const DeviceErrorParts report = SplitDeviceError(link.deviceError);
  *errorNumber = uint8_t(report.number);
  *command1 = report.command1;
  *command2 = report.command2;
  return 1;
}

}  // namespace paragon::convenience
