// Exported convenience functions of the reports and the cash.
#include "convenience/report.h"
#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;

// Exports the day, fiscal, cash and goods reports, the cash movements and the query for the last
// error number. Each function hands the shared link and its arguments to the convenience layer and
// keeps nothing itself between calls. Guard makes a refused or throwing call return 0, except for
// the error number, where it returns -1.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfDayRepStd(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::DayReport(Lib().link); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDayRepExt(int32_t year, int32_t month, int32_t day) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::DayReportOf(Lib().link, year, month, day); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfFskRep(int32_t fromYear, int32_t fromMonth,
                                                int32_t fromDay, int32_t toYear, int32_t toMonth,
                                                int32_t toDay, int32_t variant) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // Seven numbers of one type go down by position: the first date, the last date, then variant.
    // Neither the ranges nor the order of the two dates is checked here.
    return convenience::FiscalReport(Lib().link, fromYear, fromMonth, fromDay, toYear, toMonth,
                                     toDay, variant);
  });
}

// The first argument is ignored, but it is part of the stdcall signature and cannot be dropped
// without breaking callers.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfCshRep(int32_t, const char* shortId, const char* longId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::CashReport(Lib().link, shortId, longId); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL
DfCshRepExt(int32_t countA, int32_t countB, int32_t countC, const char* shortId, const char* longId,
            const char* text6, const char* text7, const char* text8, const char* text9,
            const char* text10, const char* text11, const char* text12, const char* text13,
            const char* text14, const char* text15, const char* text16, const char* text17,
            const char* text18, const char* text19, const char* text20, const char* text21,
            const char* text22, const char* text23, uint32_t amount24, uint32_t amount25,
            const uint32_t* amountsA, const uint32_t* amountsB, const uint32_t* amountsC,
            uint32_t amount29, uint32_t amount30, uint32_t amount31, uint32_t amount32,
            uint32_t amount33, const char* text34, const char* text35, const char* text36) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // Regroups 36 flat arguments by position. Each count is joined with its array, although they
    // stand far apart in the signature: countA is argument 1 and amountsA argument 26, so a countA
    // of 2 becomes {2, amountsA}. The 20 texts from shortId to text23 keep their order.
    return convenience::CashReportExt(
        Lib().link,
        {{countA, amountsA},
         {countB, amountsB},
         {countC, amountsC},
         {shortId, longId, text6,  text7,  text8,  text9,  text10, text11, text12, text13,
          text14,  text15, text16, text17, text18, text19, text20, text21, text22, text23},
         {amount24, amount25},
         {amount29, amount30, amount31, amount32, amount33},
         {text34, text35, text36}});
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfCshSts(int32_t) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::CashStatus(Lib().link); });
}

// Only amount is used; the ignored first argument precedes it, so a caller who passes the amount
// first has it silently dropped.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfIncCsh(int32_t, uint32_t amount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::CashIn(Lib().link, amount); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDecCsh(int32_t, uint32_t amount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::CashOut(Lib().link, amount); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDBRepStart(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::GoodsReportStart(Lib().link); });
}

// vatLetter is a pointer to text here, while DfTrsLnSmp takes the letter as a number.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfDBRepTest(const char* name, const char* vatLetter) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::GoodsKnown(Lib().link, name, vatLetter); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfDBRepEnd(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::GoodsReportEnd(Lib().link); });
}

// -1 keeps a failed query apart from an error number of 0. It is not an error number itself: its
// low 8 bits are 255, which PrinterErrorText answers with the shared text for undocumented errors.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfErNRq(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(-1),
                        [&] { return convenience::LastErrorNumber(Lib().link); });
}
