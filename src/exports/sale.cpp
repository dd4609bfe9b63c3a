// Exported high-level sale functions: C convention, one entry point each, no stdcall twins. The
// two that only read the VAT table may be called from a timeout dialog callback.
#include "exports/export.h"
#include "exports/library.h"
#include "sale/printer.h"
#include "sale/transaction.h"
#include "sale/vat_table.h"

using namespace paragon;

// Turns flat C calls into calls on the sale functions, adding the shared state from Lib() that
// each one needs. Every body runs inside Guard or Shield, next to a fallback value of the
// function's own return type. The state ties the calls together: ZebDF_Open is given the same
// printer type and VAT table that later calls pass on, and ZebDF_Transaction_Begin and
// ZebDF_Transaction_AddLine work with one line counter.
PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_Open(const char* port) {
  // The fallback is 1 here but 0 in the other int32_t functions below, so callers cannot use one
  // failure test for all of them.
  return exports::Guard(exports::AlwaysFails<int32_t>(1), [&]() -> int32_t {
    Library& lib = Lib();
    return sale::Open(lib.link, lib.printerType, lib.vatTable, port);
  });
}

PARAGON_EXPORT void PARAGON_CDECL ZebDF_Close(void) {
  (void)exports::Guard(exports::AlwaysFails(0), [] {
    // The 0 only gives the lambda an int result to match AlwaysFails(0). The export returns void,
    // so the caller is not told how closing went.
    sale::Close(Lib().link.port);
    return 0;
  });
}

PARAGON_EXPORT uint16_t PARAGON_CDECL ZebDF_GetState(void) {
  return exports::Guard(exports::AlwaysFails<uint16_t>(0),
                        [&]() -> uint16_t { return sale::State(Lib().link, Lib().printerType); });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_GetPrinterType(void) {
  // The detected type goes to the caller only; this body does not assign it to Lib().printerType,
  // the value that other calls pass on.
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::DetectPrinterType(Lib().link); });
}

PARAGON_EXPORT const char* PARAGON_CDECL ZebDF_GetPrinterInfo(void) {
  // The fallback is a string literal, so the failure path yields a readable pointer and not null.
  // The caller must not free it or write to it.
  return exports::Guard(exports::AlwaysFails<const char*>(""), [&]() -> const char* {
    return sale::PrinterInfo(Lib().link, Lib().printerInfo);
  });
}

PARAGON_EXPORT SYSTEMTIME* PARAGON_CDECL ZebDF_GetPrinterTime(void) {
  // The fallback is the address of the shared time object, so a null test does not reveal a
  // failure. Callers that want to keep a time should copy it, because the next call works on the
  // same object.
  return exports::Guard(
      exports::AlwaysFails<SYSTEMTIME*>(&Lib().printerTime),
      [&]() -> SYSTEMTIME* { return sale::PrinterTime(Lib().link, Lib().printerTime); });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_GetPTUList(void) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0), [&]() -> uint8_t {
    return sale::RefreshVatTable(Lib().link, Lib().vatTable);
  });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_GetPTUValue(const char* symbol) {
  // Reads the stored table without using the link, so the answer is only as fresh as the last
  // update of Lib().vatTable, for instance through ZebDF_GetPTUList.
  return exports::Shield(exports::AlwaysFails<int32_t>(0),
                         [&]() -> int32_t { return sale::RateOf(Lib().vatTable, symbol); });
}

PARAGON_EXPORT const char* PARAGON_CDECL ZebDF_GetPTUSymbol(int32_t rate) {
  return exports::Shield(exports::AlwaysFails<const char*>(""),
                         [&]() -> const char* { return sale::LetterOf(Lib().vatTable, rate); });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_CanBeSell(const char* name, const char* vat) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0),
                        [&]() -> uint8_t { return sale::CanBeSold(Lib().link, name, vat); });
}

PARAGON_EXPORT char PARAGON_CDECL ZebDF_GetVat(const char* name) {
  // The fallback is the NUL character, not the digit '0'; put into a C string, it ends the string
  // there.
  return exports::Guard(exports::AlwaysFails<char>(0),
                        [&]() -> char { return sale::LetterHeldFor(Lib().link, name); });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_Transaction_Begin(uint8_t lineCount) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0), [&]() -> uint8_t {
    // Lib() holds a single line counter, so only one transaction can be counted at a time. The
    // count is 8 bits wide: a caller's 256 is converted to 0 before it arrives.
    return sale::Begin(Lib().link, Lib().lineCounter, lineCount);
  });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_Transaction_AddLine(const char* name,
                                                               const char* quantity,
                                                               const char* vat, const char* price,
                                                               const char* gross) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0), [&]() -> uint8_t {
    Library& lib = Lib();
    return sale::AddLine(lib.link, lib.printerType, lib.lineCounter, name, quantity, vat, price,
                         gross);
  });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_Transaction_Cancel(const char* shortId,
                                                              const char* longId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::Cancel(Lib().link, shortId, longId); });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_Transaction_End(const char* line, const char* amount,
                                                           const char* shortId,
                                                           const char* longId) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0), [&]() -> uint8_t {
    // The null pointer stands where ZebDF_Transaction_End_FP passes its payment split; otherwise
    // both functions make the same call.
    return sale::End(Lib().link, Lib().printerType, line, amount, nullptr, shortId, longId);
  });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_Transaction_End_FP(
    const char* line, const char* amount, const char* amount24, const char* form1Amount,
    const char* form3Amount, const char* form5Amount, const char* shortId, const char* longId) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0), [&]() -> uint8_t {
    // The braces fill the split by position, and all four values are const char*, so a swapped
    // pair would still compile. The split is a local object: its address is good only until
    // sale::End returns.
    const sale::PaymentSplit split{amount24, form1Amount, form3Amount, form5Amount};
    return sale::End(Lib().link, Lib().printerType, line, amount, &split, shortId, longId);
  });
}

PARAGON_EXPORT uint8_t PARAGON_CDECL ZebDF_OpenDrawer(void) {
  return exports::Guard(exports::AlwaysFails<uint8_t>(0),
                        [&]() -> uint8_t { return sale::OpenDrawer(Lib().link); });
}

// The ids come long first here and in ZebDF_Logout, but short first in ZebDF_Transaction_Cancel,
// both End functions and ZebDF_CashRep. The types are equal, so the compiler does not notice a
// mix-up.
PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_Login(const char* longId, const char* shortId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::Login(Lib().link, longId, shortId); });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_Logout(const char* longId, const char* shortId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::Logout(Lib().link, longId, shortId); });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_CashRep(const char* shortId, const char* longId) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::CashReport(Lib().link, shortId, longId); });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_InCash(const char* amount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::CashIn(Lib().link, amount); });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_DecCash(const char* amount) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::CashOut(Lib().link, amount); });
}

PARAGON_EXPORT int32_t PARAGON_CDECL ZebDF_CashStatus(void) {
  return exports::Guard(exports::AlwaysFails<int32_t>(0),
                        [&]() -> int32_t { return sale::CashStatus(Lib().link); });
}
