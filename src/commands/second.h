// The second command family: commands in the alternate framing for login and options, VAT
// rates, the transaction, the record store, status and totals, and the reading of the messages
// the device sends on its own. Records are those of the public header (I_...Args and the
// reply records); the tables carry no limits, so only an unreadable record is refused before
// sending.
#pragma once

#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/link.h"

namespace paragon::commands::second {

int Login(Link& link, const void* record);      // "*i", I_TextArgs
int Logout(Link& link);                         // "*q"
int SetOption(Link& link, const void* record);  // "#y", I_OptionArgs
int SetVat(Link& link, const void* record);     // "#v", I_VatArgs
int Header(Link& link, const void* record);     // "*t", I_TextArgs
int Line(Link& link, const void* record);       // "*l", I_LineArgs
int Item(Link& link, const void* record);       // "*b", I_ItemArgs
int Discount(Link& link, const void* record);   // "*s", I_DiscountArgs
int End(Link& link, const void* record);        // "*e", I_EndArgs
int Exit(Link& link);                           // "*x"
// "#r" with the slots of the kind in the record's first byte; PARAGON_ERR_ARGUMENT for a kind
// the store does not have (nothing is sent).
int AddRecord(Link& link, const void* record);
// "$r": record `number` of `kind` (its low byte) into the kind's reply record.
int GetRecord(Link& link, int32_t kind, int32_t number, void* out);
int Status(Link& link, void* out);                      // "$s", I_StatusRecord
int Totals(Link& link, int32_t formatFlag, void* out);  // "$t", I_TotalsRecord

// The library's records of the messages, one per kind; the next message of a kind overwrites
// its record. They outlive the call that fills them.
struct MessageRecords {
  I_MessageH h{};
  I_MessageB b{};
  I_MessageS s{};
  I_MessageC c{};
  I_MessageE e{};
};

// Waits for the next frame the device sends on its own and reads it into its kind's record.
int GetMessage(Link& link, MessageRecords& records, int32_t formatFlag, uint8_t* kind,
               void** record);

}  // namespace paragon::commands::second
