// Receipts and cash for a point-of-sale program: plain texts in, true or false out. Texts that
// reach the paper are converted to the printer's code page in copies of this library; the
// commands of the older or the newer printer are chosen by the printer type (none with
// kNoPrinter). `lineCounter` numbers the sale lines of the open receipt.
#pragma once

#include <cstdint>

#include "protocol/link.h"

namespace paragon::sale {

// Sets the counter to 1 and announces the receipt; a count above 78 announces none (0).
bool Begin(Link& link, uint8_t& lineCounter, uint8_t lineCount);
// Sends the counter as the line number and advances it, also when nothing is sent.
bool AddLine(Link& link, int32_t printerType, uint8_t& lineCounter, const char* name,
             const char* quantity, const char* vat, const char* price, const char* gross);
int32_t Cancel(Link& link, const char* shortId, const char* longId);
// Three payment forms on the newer printer (types 1, 3 and 5, the last named "/ przelew") with
// amount24 as the cash.
struct PaymentSplit {
  const char* amount24;
  const char* form1;
  const char* form3;
  const char* form5;
};
// Ends the receipt: "$x" on the older printer, paid with `amount` in cash; "$y" on the newer,
// paid so or, with a split, in its forms (the older printer has none and takes the rest only).
bool End(Link& link, int32_t printerType, const char* line, const char* amount,
         const PaymentSplit* split, const char* shortId, const char* longId);

bool OpenDrawer(Link& link);
int32_t Login(Link& link, const char* longId, const char* shortId);
int32_t Logout(Link& link, const char* longId, const char* shortId);
int32_t CashReport(Link& link, const char* shortId, const char* longId);
int32_t CashIn(Link& link, const char* amount);
int32_t CashOut(Link& link, const char* amount);
int32_t CashStatus(Link& link);

}  // namespace paragon::sale
