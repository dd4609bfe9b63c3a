// Exported convenience functions of the status decoding and the Polish texts.
#include "convenience/status.h"
#include "convenience/text.h"
#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;

// Exports the printer's status, raw or decoded, its error report and the helpers for Polish text.
// The status functions use the shared link and run under Guard, returning 0 on failure. The text
// helpers need no link, so they run under Shield and also work inside the timeout dialog callback.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfFStRq(char* destination) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::RawStatus(Lib().link, destination); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfFStRqDecode(
    uint8_t* rateCount, uint8_t* status1, uint8_t* status2, uint8_t* status3, uint8_t* status4,
    uint8_t* status6, uint8_t* status7, uint8_t* status8, uint8_t* byte9, int32_t* rates,
    int32_t* intField, int32_t* amounts, int32_t* lastAmount, char* closingText) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // The status group has seven pointers and no status5, so its fifth place holds status6. If
    // Guard refuses the call, no destination is written.
    return convenience::DecodeStatus(
        Lib().link, {rateCount,
                     {status1, status2, status3, status4, status6, status7, status8},
                     byte9,
                     rates,
                     intField,
                     amounts,
                     lastAmount,
                     closingText});
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfSErSts(uint8_t* errorNumber, char* command1,
                                                char* command2) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    return convenience::ErrorReport(Lib().link, errorNumber, command1, command2);
  });
}

// On an exception the caller gets its own pointer back, so the result can still be used in an
// expression; the text is then not certain to be converted.
PARAGON_EXPORT char* PARAGON_STDCALL DfWin2Maz(char* text) {
  return exports::Shield(exports::AlwaysFails<char*>(text),
                         [&] { return convenience::Win2Maz(text); });
}

PARAGON_EXPORT char* PARAGON_STDCALL DfMaz2Win(char* text) {
  return exports::Shield(exports::AlwaysFails<char*>(text),
                         [&] { return convenience::Maz2Win(text); });
}

PARAGON_EXPORT char* PARAGON_STDCALL DfFillStr(char* text, uint8_t width, uint8_t align, char fill,
                                               char last) {
  return exports::Shield(exports::AlwaysFails<char*>(text),
                         [&] { return convenience::FillField(text, width, align, fill, last); });
}
