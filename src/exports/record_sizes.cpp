// The sizes of the records that cross the library boundary, as callers of the 32-bit DLL lay
// them out. Where pointers are wider the records grow, so only 32-bit builds check them.
#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/param_desc.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AmountArg) == 8);
static_assert(sizeof(CashRegisterStatus) == 16);
static_assert(sizeof(I_CashRegisterStatus) == 20);
static_assert(sizeof(PrinterStatus) == 12);
static_assert(sizeof(I_PrinterStatus) == 16);
static_assert(sizeof(paragon::ParamDesc) == 10);
#endif
