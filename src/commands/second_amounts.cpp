/*
 * Restores the decimal point of received digits by splitting or zero-padding them, then overwrites
 * the field.
 */
#include "commands/second_amounts.h"

namespace paragon::commands {

std::string WithPoint(std::string_view digits, size_t decimals) {
  if (digits.empty()) return {};
  // Equal lengths belong here too: 12 with two decimals needs no padding and becomes 0.12.
  if (digits.size() <= decimals) {
    return "0." + std::string(decimals - digits.size(), '0') + std::string(digits);
  }
  const size_t whole = digits.size() - decimals;
  return std::string(digits.substr(0, whole)) + "." + std::string(digits.substr(whole));
}

void PutPointBack(ResponseFrame& response, uint32_t index, size_t decimals) {
  const std::string text = WithPoint(response.FieldText(index), decimals);
  response.ReplaceFieldText(index, text.c_str());
}

}  // namespace paragon::commands
