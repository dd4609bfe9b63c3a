// The receipt functions: header, sale lines, the transaction ends and the card payments, each
// filling the record of its command from plain arguments and amounts in hundredths. Each returns
// 1 when the printer carried the command out, else 0.
#pragma once

#include <cstdint>

#include "protocol/link.h"

namespace paragon::convenience {

int32_t Header(Link& link, int32_t lineCount, int32_t extraLineCount, const char* line1,
               const char* line2, const char* line3);
// With discount kind 0 the discount is not read and left out of the frame.
int32_t SaleLine(Link& link, int32_t lineNo, int32_t discountKind, const char* name,
                 const char* quantity, int32_t vatLetter, uint32_t price, uint32_t gross,
                 uint32_t discount);
int32_t CancelReceipt(Link& link);
int32_t ExitShort(Link& link, int32_t param2, const char* code, uint32_t payment, uint32_t total);
int32_t ExitWithLines(Link& link, int32_t param2, int32_t lineCount, int32_t param4,
                      const char* code, const char* line1, const char* line2, const char* line3,
                      uint32_t payment, uint32_t total);
int32_t ExitFull(Link& link, int32_t param2, int32_t lineCount, int32_t param4,
                 int32_t discountKind, int32_t param6, const char* code, const char* line1,
                 const char* line2, const char* line3, uint32_t payment, uint32_t total,
                 uint32_t discount);

// "$x": the eleven bytes (lineCount, param2, param3, flag4 ... flag11), the code, the five
// lines, the three texts and the nine amounts in hundredths, in argument order.
struct XEndInput {
  int32_t bytes[11];
  const char* code;
  const char* lines[5];
  const char* texts[3];
  uint32_t amounts[9];
};
int32_t ExtendedEnd(Link& link, const XEndInput& in);

// "#g" (a card transaction) and "#h" (stored on the card) share one record.
enum class CardCommand { kTransaction, kStore };
struct CardInput {
  int32_t param1, param2;
  const char* texts[10];  // numer_kasy ... kod_autoryz
  uint32_t amount;
};
int32_t CardPayment(Link& link, CardCommand command, const CardInput& in);

}  // namespace paragon::convenience
