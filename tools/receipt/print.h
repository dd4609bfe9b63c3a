// Prints a parsed receipt through the library's command functions: the header with the line
// count, the sale lines, then the end with its payments. The port must be open.
#pragma once

#include <paragon/paragon.h>

#include <atomic>
#include <string>

#include "receipt/check.h"
#include "receipt/receipt.h"

namespace paragon::tools {

struct PrintOutcome {
  ResultCode result = PARAGON_OK;
  bool interrupted = false;  // stopped before the end was sent; result stays PARAGON_OK
  std::string step;          // what was being done when it failed, e.g. "line 2"
  int32_t deviceError = 0;   // GetDeviceError right after the failure
  // A receipt that failed after it was opened is cancelled; whether the printer took the cancel.
  bool cancelTried = false;
  ResultCode cancelResult = PARAGON_OK;
  int32_t cancelDeviceError = 0;
};

// A receipt that fails after it was opened is cancelled, so the printer is left ready for the
// next one; the outcome is the first failure's, with the cancel's own result beside it (a
// cancel can fail too: paper out, a silent printer). The receipt has been checked
// (CheckReceipt, CheckAgainstPrinter), so its texts are in the printer's bytes. The sale lines
// go in the form the printer's generation takes: the older one's has no discount field.
// `stop`, when it turns true before the end is sent, cancels the receipt there.
PrintOutcome PrintReceipt(const Receipt& receipt, const PrinterFacts& printer,
                          const std::atomic<bool>* stop = nullptr);

}  // namespace paragon::tools
