// The sizes of the records that cross the library boundary, as callers of the 32-bit DLL lay
// them out. Where pointers are wider the records grow, so only 32-bit builds check them.
#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/param_desc.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
// Stops a 32-bit build when a record shared with callers changes size, and adds no code to the
// library. Only the size is compared: two members of equal width could trade places unnoticed, so
// a passing check does not prove the layout.
static_assert(sizeof(paragon::ParamDesc) == 10);
static_assert(sizeof(AmountArg) == 8);

// The I_ form is four bytes longer than the plain one, here and for PrinterStatus, so a pointer to
// one cannot stand in for the other.
static_assert(sizeof(CashRegisterStatus) == 16);
static_assert(sizeof(I_CashRegisterStatus) == 20);
static_assert(sizeof(PrinterStatus) == 12);
static_assert(sizeof(I_PrinterStatus) == 16);

static_assert(sizeof(ClockArgs) == 14);
static_assert(sizeof(PtuArgs) == 17);
static_assert(sizeof(LoginArgs) == 9);

static_assert(sizeof(HeaderExtArgs) == 14);
// 39 leaves no room for padding to a multiple of four: a naturally aligned four-byte member would
// round the size up to 40 and fail this check.
static_assert(sizeof(SaleLineArgs) == 39);
static_assert(sizeof(DepositArgs) == 20);
static_assert(sizeof(ExitShortArgs) == 22);
static_assert(sizeof(ExitExtArgs) == 36);
static_assert(sizeof(ExitArgs) == 46);

// Both end records take 103 bytes, so these checks cannot tell one from the other.
static_assert(sizeof(XEndArgs) == 103);
static_assert(sizeof(XEnd1Args) == 103);
static_assert(sizeof(PaymentFormArgs) == 18);
static_assert(sizeof(CardArgs) == 50);

static_assert(sizeof(DayRepArgs) == 12);
static_assert(sizeof(FskRepDateArgs) == 15);
static_assert(sizeof(FskRepNumArgs) == 17);
static_assert(sizeof(CashRepArgs) == 13);
static_assert(sizeof(CashRep2Args) == 128);
static_assert(sizeof(CashMoveArgs) == 17);
static_assert(sizeof(DbRepArgs) == 17);

static_assert(sizeof(ClockReading) == 6);
static_assert(sizeof(IdentityReply) == 8);
static_assert(sizeof(DbQueryReply) == 5);
static_assert(sizeof(StatusRecord) == 77);
static_assert(sizeof(StatusRecord24) == 46);
static_assert(sizeof(StatusRecord27) == 53);
static_assert(sizeof(StatusDateArgs) == 7);
// The older status record has one variant per number k of VAT rates: 25 + 8k bytes.
static_assert(sizeof(OldStatusRecord1) == 33);
// For k = 2 this is 25 + 16 = 41, and for k = 6 it is 25 + 48 = 73. A change outside the rates
// shifts all six sizes.
static_assert(sizeof(OldStatusRecord2) == 41);
static_assert(sizeof(OldStatusRecord3) == 49);
static_assert(sizeof(OldStatusRecord4) == 57);
static_assert(sizeof(OldStatusRecord5) == 65);
static_assert(sizeof(OldStatusRecord6) == 73);

static_assert(sizeof(I_TextArgs) == 4);
static_assert(sizeof(I_OptionArgs) == 2);
static_assert(sizeof(I_VatArgs) == 56);
static_assert(sizeof(I_LineArgs) == 35);
static_assert(sizeof(I_ItemArgs) == 17);
static_assert(sizeof(I_DiscountArgs) == 9);
static_assert(sizeof(I_EndArgs) == 49);
static_assert(sizeof(I_RecordHead) == 6);
static_assert(sizeof(I_Record0Args) == 46);
static_assert(sizeof(I_Record3Args) == 19);
static_assert(sizeof(I_Record4Args) == 19);
static_assert(sizeof(I_Record5Args) == 35);
static_assert(sizeof(I_Record6Args) == 10);
// The record store's replies, by kind.
static_assert(sizeof(I_Record0) == 24);
// Kinds 3 and 4 have equal sizes, both here and in their arguments.
static_assert(sizeof(I_Record3) == 9);
static_assert(sizeof(I_Record4) == 9);
static_assert(sizeof(I_Record5) == 21);
static_assert(sizeof(I_Record6) == 4);
static_assert(sizeof(I_StatusRecord) == 50);
static_assert(sizeof(I_TotalsRecord) == 28);
static_assert(sizeof(I_MessageH) == 1);
static_assert(sizeof(I_MessageB) == 4);
static_assert(sizeof(I_MessageS) == 14);
static_assert(sizeof(I_MessageC) == 5);
static_assert(sizeof(I_MessageE) == 29);
#endif
