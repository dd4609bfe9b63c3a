// Exported convenience functions of the receipt.
#include "convenience/receipt.h"
#include "exports/export.h"
#include "exports/library.h"

using namespace paragon;
using convenience::CardCommand;

// Exports the steps of a receipt, from the header and the sale lines to its cancelling or ending,
// along with the card payments. Each function passes the shared link and its arguments to the
// convenience layer, and the longer argument lists are first grouped into a nested record. Nothing
// is remembered here between calls, so the order of the steps is not checked at this level. A call
// from the timeout dialog callback, or one that throws, returns 0.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsHdr(int32_t lineCount, int32_t extraLineCount,
                                                const char* extraLine1, const char* extraLine2,
                                                const char* extraLine3) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    return convenience::Header(Lib().link, lineCount, extraLineCount, extraLine1, extraLine2,
                               extraLine3);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsLnSmp(int32_t lineNo, const char* name,
                                                  const char* quantity, int32_t vatLetter,
                                                  uint32_t price, uint32_t gross) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    return convenience::SaleLine(Lib().link, lineNo, 0, name, quantity, vatLetter, price, gross, 0);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsLnExt(int32_t lineNo, int32_t discountKind,
                                                  const char* name, const char* quantity,
                                                  int32_t vatLetter, uint32_t price, uint32_t gross,
                                                  uint32_t discount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // price, gross and discount share one type, so the compiler would not notice if two of them
    // were swapped; their order here must follow SaleLine's.
    return convenience::SaleLine(Lib().link, lineNo, discountKind, name, quantity, vatLetter, price,
                                 gross, discount);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsExitCancel(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&] { return convenience::CancelReceipt(Lib().link); });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsExitOkStd(int32_t param2, const char* code,
                                                      uint32_t payment, uint32_t total) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // The short ending has no line texts and no discount. payment comes before total, and both are
    // uint32_t, so a swap would compile.
    return convenience::ExitShort(Lib().link, param2, code, payment, total);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsExitOkExt(int32_t param2, int32_t lineCount,
                                                      int32_t param4, const char* code,
                                                      const char* line1, const char* line2,
                                                      const char* line3, uint32_t payment,
                                                      uint32_t total) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // All three line pointers are passed whatever lineCount says; a count of 1 does not stop line2
    // and line3 from going down, and no pointer is checked here.
    return convenience::ExitWithLines(Lib().link, param2, lineCount, param4, code, line1, line2,
                                      line3, payment, total);
  });
}

PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsExitOkFull(int32_t param2, int32_t lineCount,
                                                       int32_t param4, int32_t discountKind,
                                                       int32_t param6, const char* code,
                                                       const char* line1, const char* line2,
                                                       const char* line3, uint32_t payment,
                                                       uint32_t total, uint32_t discount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // Takes what DfTrsExitOkExt takes plus discountKind, param6 and discount. The two additions
    // among the numbers stand before code, while the discount amount comes last, after total.
    return convenience::ExitFull(Lib().link, param2, lineCount, param4, discountKind, param6, code,
                                 line1, line2, line3, payment, total, discount);
  });
}

// The 29 arguments are each four bytes wide in a 32-bit build, so a stdcall caller pushes 116
// bytes. Adding, removing or widening one breaks callers already built.
PARAGON_EXPORT int32_t PARAGON_STDCALL DfTrsXEnd(
    int32_t lineCount, int32_t param2, int32_t param3, int32_t flag4, int32_t flag5, int32_t flag6,
    int32_t flag7, int32_t flag8, int32_t flag9, int32_t flag10, int32_t flag11, const char* code,
    const char* line1, const char* line2, const char* line3, const char* line4, const char* line5,
    const char* textA, const char* textB, const char* textC, uint32_t amount1, uint32_t amount2,
    uint32_t amount3, uint32_t amount4, uint32_t amount5, uint32_t amount6, uint32_t amount7,
    uint32_t amount8, uint32_t amount9) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {
    // The braces sort the flat arguments into 11 numbers, the code, 5 lines, 3 texts and 9
    // amounts. The match is by position alone, so the order must follow the record's members. A
    // value left out of a group need not be an error: the later ones move up and the last place
    // may be filled with zero or null.
    return convenience::ExtendedEnd(
        Lib().link,
        {{lineCount, param2, param3, flag4, flag5, flag6, flag7, flag8, flag9, flag10, flag11},
         code,
         {line1, line2, line3, line4, line5},
         {textA, textB, textC},
         {amount1, amount2, amount3, amount4, amount5, amount6, amount7, amount8, amount9}});
  });
}

// "#g" and "#h" take the same thirteen arguments.
#define PARAGON_DEFINE_CARD_PAYMENT(name, command)                                                \
  PARAGON_EXPORT int32_t PARAGON_STDCALL name(                                                    \
      int32_t param1, int32_t param2, const char* numer_kasy, const char* numer_kasjera,          \
      const char* numer_par, const char* kontrahent, const char* terminal,                        \
      const char* nazwa_karty, const char* numer_karty, const char* data_m, const char* data_r,   \
      const char* kod_autoryz, uint32_t kwota) {                                                  \
    return exports::Guard(exports::AlwaysFails<int32_t>(0), [&] {                                 \
      return convenience::CardPayment(                                                            \
          Lib().link, command,                                                                    \
          {param1,                                                                                \
           param2,                                                                                \
           {numer_kasy, numer_kasjera, numer_par, kontrahent, terminal, nazwa_karty, numer_karty, \
            data_m, data_r, kod_autoryz},                                                         \
           kwota});                                                                               \
    });                                                                                           \
  }
// The command is fixed when the macro expands, so callers choose it by the function they call.
// Both functions gather the ten texts between param2 and kwota into one group in the order of the
// signature, so a change to the macro alters both.
PARAGON_DEFINE_CARD_PAYMENT(DfTrsCard, CardCommand::kTransaction)
PARAGON_DEFINE_CARD_PAYMENT(DfStoCard, CardCommand::kStore)
