// The report and cash functions: daily and periodic reports, cash reports and status, cash in and
// out, the goods-database report and the printer's last error number. Each returns 1 when the
// printer carried the command out, else 0, unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/link.h"

namespace paragon::convenience {

int32_t DayReport(Link& link);
int32_t DayReportOf(Link& link, int32_t year, int32_t month, int32_t day);
int32_t FiscalReport(Link& link, int32_t fromYear, int32_t fromMonth, int32_t fromDay,
                     int32_t toYear, int32_t toMonth, int32_t toDay, int32_t variant);
int32_t CashReport(Link& link, const char* shortId, const char* longId);
int32_t CashStatus(Link& link);
int32_t CashIn(Link& link, uint32_t amount);
int32_t CashOut(Link& link, uint32_t amount);
int32_t GoodsReportStart(Link& link);
// 1 only when the printer holds the name under that VAT letter.
int32_t GoodsKnown(Link& link, const char* name, const char* vatLetter);
int32_t GoodsReportEnd(Link& link);
// The printer's error number 0-255, or the failure's code with its low byte set.
int32_t LastErrorNumber(Link& link);

// The extended cash report "#f", in the order of DfCshRepExt's arguments. Each group sends as
// many amounts as it has slots (8, 4, 4): its count's entries of its array, then "0".
struct CashGroup {
  int32_t count;
  const uint32_t* amounts;
};
struct CashReportExtInput {
  CashGroup a, b, c;
  const char* texts[20];  // shortId, longId and eighteen more
  uint32_t before[2];     // the amounts before the groups
  uint32_t after[5];      // and after them
  const char* shortTexts[3];
};
// A count out of its range, or without its array, gives 0 with nothing sent.
int32_t CashReportExt(Link& link, const CashReportExtInput& in);

}  // namespace paragon::convenience
