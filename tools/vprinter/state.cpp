/*
 * Derives sums and status values from the stored receipt, day totals and settings, and builds the
 * power-on state. Sums are recomputed on each call, so no cached total has to be kept in step.
 */
#include "vprinter/state.h"

namespace vprinter {

int64_t Receipt::SalesTotal() const {
  int64_t sum = 0;
  for (const SaleLine& l : lines) sum += l.Value();
  return sum;
}

std::array<int64_t, kLetters> Receipt::ByLetter() const {
  std::array<int64_t, kLetters> sums{};
  // Needs a letter from A to G, since LetterIndex gives -1 for others.
  for (const SaleLine& l : lines) sums[size_t(LetterIndex(l.letter))] += l.Value();
  return sums;
}

int64_t Receipt::DepositBalance() const {
  int64_t sum = 0;
  for (const Deposit& d : deposits) {
    // A void carries the opposite sign of what it cancels: 500 taken (6) then voided (7) leaves 0.
    sum += (d.operation == 6 || d.operation == 11) ? d.amount : -d.amount;
  }
  return sum;
}

int64_t DayTotals::Sum() const {
  int64_t sum = 0;
  for (int64_t v : byLetter) sum += v;
  return sum;
}

bool DayTotals::Empty() const {
  return Sum() == 0 && receipts == 0 && cancelled == 0 && cashIn == 0 && cashOut == 0 &&
         deposits == 0;
}

uint8_t PrinterState::EnqByte() const {
  return uint8_t(0x60 | (receipt ? 8 : 0) | (lastAccepted ? 4 : 0) | (op ? 2 : 0));
}

int PrinterState::DefinedRates() const {
  int n = 0;
  for (int i = 0; i < kLetters; ++i) {
    // Gaps count too: with only A and C defined the result is 3.
    if (vat[size_t(i)].defined) n = i + 1;
  }
  return n;
}

PrinterState PowerOnState(Generation generation, const DateTime& clock, uint64_t nowMs) {
  PrinterState s;
  s.generation = generation;
  s.clock.Set(clock, nowMs);
  s.vat[0] = {true, 2200};
  s.vat[1] = {true, 700};
  s.vat[2] = {true, 0};
  s.header = "PARAGON TEST\nul. Testowa 1\n00-001 Warszawa\nNIP 000-000-00-00";
  return s;
}

}  // namespace vprinter
