/*
 * Reads the printer's clock into ISO text, and words a finished receipt's JSON result as one line.
 */
#include "receipt/result.h"

#include <paragon/paragon.h>

#include <cstdio>

#include "receipt/outcome.h"

namespace paragon::tools {

std::string ReadPrinterClock() {
  ClockReading c{};
  Check(LBSENDCK(&c), "the printer's clock");
  char text[32];
  // The clock's year is written as two digits after a fixed "20", so 24 becomes 2024; the usual 19
  // characters fit the buffer.
  std::snprintf(text, sizeof text, "20%02u-%02u-%02uT%02u:%02u:%02u", c.year, c.month, c.day,
                c.hour, c.minute, c.second);
  return text;
}

std::string ReceiptResultLine(const nlohmann::ordered_json& result) {
  // at() throws when a key is absent, so a number that could not be read still needs its key, for
  // instance as null.
  const auto& number = result.at("receipt_number");
  // Printed, but the printer did not answer the reading after it.
  const std::string which = number.is_number() ? "receipt " + std::to_string(number.get<int64_t>())
                                               : "receipt printed (its number could not be read)";
  return which + ", total " + result.at("total").get<std::string>() + ", change " +
         result.at("change").get<std::string>();
}

}  // namespace paragon::tools
