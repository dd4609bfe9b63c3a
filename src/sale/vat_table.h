// The printer's VAT rates by letter, kept so that a point-of-sale program turns a letter into a
// rate and back without asking the printer; and the two questions to the printer's goods
// database about an article.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "protocol/link.h"

namespace paragon::sale {

// Letter ("A", "B", ...) to rate in hundredths of a percent. std::string compares its bytes as
// unsigned values, so the keys run in byte order: A, B, C, ...
using VatTable = std::map<std::string, int32_t>;

// ZebDF_GetPTUList: the table emptied and filled from the older status request, the i-th rate
// under 'A' + i. False, with the table left empty, when the request fails.
bool RefreshVatTable(Link& link, VatTable& table);
// ZebDF_GetPTUValue: the rate of the letter; a letter not in the table is added with rate 0 and
// stays until the next refresh. A null letter gives 0 and adds nothing.
int32_t RateOf(VatTable& table, const char* letter);
// ZebDF_GetPTUSymbol: the first letter in key order with this rate, or "" when none has it. The
// text lives in the table until the next refresh.
const char* LetterOf(const VatTable& table, int32_t rate);

// ZebDF_CanBeSell: whether the printer lets the article (CP1250, converted here) be sold under
// the first letter of `vat`. A name the query cannot carry is refused without asking.
bool CanBeSold(Link& link, const char* name, const char* vat);
// ZebDF_GetVat: the letter the printer holds for the article, asked with the name as given; 0 on
// failure.
char LetterHeldFor(Link& link, const char* name);

}  // namespace paragon::sale
