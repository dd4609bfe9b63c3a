// The printer's status in plain form: the raw reply of the status request, the older status
// spread over plain outputs with rates and amounts in hundredths, and an error report the printer
// sends by itself. Each returns 1 on success and 0 on any failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/link.h"

namespace paragon::convenience {

// DfFStRq: the data of the reply to "#s" 0 as received, without a terminating zero; at most
// kRawStatusCapacity bytes.
constexpr size_t kRawStatusCapacity = 1024;
int32_t RawStatus(Link& link, char* destination);

// Where DfFStRqDecode puts the older status of k VAT rates; status byte 5 and amount k + 1 are
// not passed on. Nothing is written on failure.
constexpr size_t kClosingTextCapacity = 200;
struct DecodedStatus {
  uint8_t* rateCount;       // k
  uint8_t* statusBytes[7];  // status bytes 1-4 and 6-8
  uint8_t* ninthByte;
  int32_t* rates;  // k entries, in hundredths
  int32_t* intField;
  int32_t* amounts;     // k entries, in hundredths
  int32_t* lastAmount;  // amount k + 2, in hundredths
  char* closingText;    // cut to kClosingTextCapacity bytes with its zero
};
int32_t DecodeStatus(Link& link, const DecodedStatus& out);

// DfSErSts: nothing is sent; one frame from the printer is awaited. An error frame with number 0
// gives 1 and zeros; with another number 1 and the number and the refused command's code; no
// frame, a faulty one or a data frame 0 and zeros.
int32_t ErrorReport(Link& link, uint8_t* errorNumber, char* command1, char* command2);

// "22.00" gives 2200, ".05" 5, "22." and "22" 2200. The digits after the point count as a whole
// number of hundredths, so "7.5" gives 705: exact for the two decimals the printer sends. Each
// part is read as "%d" reads it (leading blanks and a sign, up to the first other character);
// a part without digits counts as 0, and so does a null or empty text.
int32_t TextToHundredths(const char* text);

}  // namespace paragon::convenience
