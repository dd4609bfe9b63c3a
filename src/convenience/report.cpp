/*
 * Runs the report, cash and goods-database commands from plain arguments and turns their results
 * into 1 or 0. Functions that differ only in a mode, a flag or a command code share a helper:
 * Daily, Move or Goods. Record slots that the plain functions do not offer are passed as null or
 * 0. Two functions also bring back data from the printer: GoodsKnown checks its reply, and
 * LastErrorNumber returns a number instead of a truth value.
 */
#include "convenience/report.h"

#include "commands/report.h"
#include "commands/request.h"
#include "convenience/layer.h"

namespace paragon::convenience {
namespace {

// "#b" modes.
constexpr uint8_t kDbStart = 0, kDbTest = 1, kDbEnd = 2;
// The printer's reply to a test: the name is in its goods database under that letter.
constexpr uint8_t kDbKnown = 1;

// Without a date the three date bytes are zeros and the flag byte is 0. The year has to fit in a
// byte: 2024 would go out as 232.
int32_t Daily(Link& link, bool withDate, int32_t year, int32_t month, int32_t day) {
  const DayRepArgs args{uint8_t(withDate), uint8_t(year), uint8_t(month),
                        uint8_t(day),      nullptr,       nullptr};
  return Done(commands::DayReport(link, &args));
}

// Cash in and cash out differ only in `code`. The amount slot points at the parameter, which lives
// until the command has returned.
int32_t Move(Link& link, const char* code, uint32_t amount) {
  const CashMoveArgs args{0, Hundredths(&amount), nullptr, nullptr};
  return Done(commands::CashMove(link, code, &args));
}

int32_t Goods(Link& link, uint8_t mode) {
  DbRepArgs args{mode, nullptr, nullptr, nullptr, nullptr};
  return Done(commands::DbRep(link, &args, nullptr));
}

}  // namespace

int32_t DayReport(Link& link) {
  return Daily(link, false, 0, 0, 0);
}

int32_t DayReportOf(Link& link, int32_t year, int32_t month, int32_t day) {
  return Daily(link, true, year, month, day);
}

int32_t FiscalReport(Link& link, int32_t fromYear, int32_t fromMonth, int32_t fromDay,
                     int32_t toYear, int32_t toMonth, int32_t toDay, int32_t variant) {
  const FskRepDateArgs args{
      uint8_t(fromYear), uint8_t(fromMonth), uint8_t(fromDay), uint8_t(toYear), uint8_t(toMonth),
      uint8_t(toDay),    uint8_t(variant),   nullptr,          nullptr};
  return Done(commands::FiscalReportByDates(link, &args));
}

int32_t CashReport(Link& link, const char* shortId, const char* longId) {
  const CashRepArgs args{0, shortId, longId, nullptr};
  return Done(commands::CashReport(link, &args));
}

int32_t CashStatus(Link& link) {
  return Done(commands::CashStatus(link, nullptr, nullptr));
}

int32_t CashIn(Link& link, uint32_t amount) {
  return Move(link, "#i", amount);
}

int32_t CashOut(Link& link, uint32_t amount) {
  return Move(link, "#d", amount);
}

int32_t GoodsReportStart(Link& link) {
  return Goods(link, kDbStart);
}

int32_t GoodsKnown(Link& link, const char* name, const char* vatLetter) {
  DbRepArgs args{kDbTest, name, vatLetter, nullptr, nullptr};
  uint8_t reply = 0;
  // Both conditions are needed for 1: the command succeeded and the printer answered kDbKnown. A
  // failed command therefore gives the same 0 as an unknown name.
  return commands::DbRep(link, &args, &reply) == PARAGON_OK && reply == kDbKnown ? 1 : 0;
}

int32_t GoodsReportEnd(Link& link) {
  return Goods(link, kDbEnd);
}

// Every library code from -1 to -256 becomes -1; a structured code keeps its family bits.
int32_t LastErrorNumber(Link& link) {
  // Left without a value, because it is read only after PARAGON_OK.
  char number;
  const int result = commands::ErrorNumber(link, &number);
  // The cast through uint8_t keeps 200 as 200; where char is signed it would otherwise come back
  // as -56. In the failure branch -20 | 0xFF gives -1, which no printer number from 0 to 255 can
  // equal.
  return result == PARAGON_OK ? int32_t(uint8_t(number)) : result | 0xFF;
}

}  // namespace paragon::convenience
