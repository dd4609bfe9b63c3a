#include "sale/vat_table.h"

#include "commands/request.h"
#include "convenience/status.h"
#include "sale/mazovia_copy.h"

namespace paragon::sale {
namespace {

// The older status reports at most six rates.
constexpr uint8_t kMostOldRates = 6;
// "$g" takes names of at most 40 characters; the copy is made in a buffer of 512.
constexpr size_t kNameBuffer = 512;
constexpr size_t kLongestName = 40;

}  // namespace

bool RefreshVatTable(Link& link, VatTable& table) {
  table.clear();
  uint8_t rateCount = 0, statusBytes[7], ninthByte;
  int32_t rates[kMostOldRates], intField, amounts[kMostOldRates], lastAmount;
  char closing[convenience::kClosingTextCapacity];
  const convenience::DecodedStatus out{
      &rateCount,
      {&statusBytes[0], &statusBytes[1], &statusBytes[2], &statusBytes[3], &statusBytes[4],
       &statusBytes[5], &statusBytes[6]},
      &ninthByte,
      rates,
      &intField,
      amounts,
      &lastAmount,
      closing};
  if (convenience::DecodeStatus(link, out) != 1) return false;
  for (uint8_t i = 0; i < rateCount && i < kMostOldRates; ++i) {
    table[std::string(1, char('A' + i))] = rates[i];
  }
  return true;
}

int32_t RateOf(VatTable& table, const char* letter) {
  if (!letter) return 0;
  // An unknown letter stays in the table with rate 0, as callers have always seen it.
  return table.try_emplace(letter, 0).first->second;
}

const char* LetterOf(const VatTable& table, int32_t rate) {
  for (const auto& [letter, value] : table) {
    if (value == rate) return letter.c_str();
  }
  return "";
}

bool CanBeSold(Link& link, const char* name, const char* vat) {
  const MazoviaCopy<kNameBuffer> converted(name, kLongestName);
  if (!converted.fits()) return false;
  DbQueryReply reply{};
  const int32_t letter = vat ? uint8_t(vat[0]) : 0;
  return commands::DbQuery(link, converted.text(), letter, &reply) == PARAGON_OK &&
         reply.result == 0;
}

char LetterHeldFor(Link& link, const char* name) {
  DbQueryReply reply{};
  if (commands::DbQuery(link, name, 0, &reply) != PARAGON_OK) return 0;
  return reply.vatText ? reply.vatText[0] : 0;
}

}  // namespace paragon::sale
