/*
 * Derives figures from the stored transaction and flags: the sum of its lines, the amount due per
 * VAT letter, and the ENQ status byte.
 */
#include "vprinter/second_state.h"

namespace vprinter {

int64_t Transaction::Sum() const {
  int64_t sum = 0;
  for (const TransactionLine& l : lines) sum += l.value;
  return sum;
}

std::array<int64_t, kVatLetters> Transaction::DueByVat() const {
  std::array<int64_t, kVatLetters> due{};
  for (const TransactionLine& l : lines) due[size_t(l.vat)] += l.value;
  const int64_t sum = Sum();
  if (sum == 0 || discount == 0) return due;
  int64_t shared = 0;
  for (int64_t& d : due) {
    // Shares round down: a discount of 100 over 333, 333 and 334 takes 33 from each, and the first
    // letter gives up the 1 left, making 299, 300 and 301.
    const int64_t share = discount * d / sum;
    d -= share;
    shared += share;
  }
  // What the rounding left goes to the first letter that has sales.
  for (int64_t& d : due) {
    if (d >= discount - shared) {
      d -= discount - shared;
      break;
    }
  }
  return due;
}

uint8_t SecondState::EnqByte() const {
  return uint8_t(0x60 | (transaction ? 0x10 : 0) | (op ? 0x08 : 0) | (lastAccepted ? 0x04 : 0));
}

}  // namespace vprinter
