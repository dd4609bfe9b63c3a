// Opening the printer for a point-of-sale program: which generation it is, its state, its
// identification and its clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paragon/paragon.h"
#include "protocol/link.h"
#include "sale/vat_table.h"

namespace paragon::sale {

// PrinterType: which commands the printer understands. Only Open writes it.
constexpr int32_t kNoPrinter = 0;     // answered neither status request
constexpr int32_t kOlderPrinter = 1;  // answers only the older status request
constexpr int32_t kNewerPrinter = 2;  // answers the status request with selector 23

// What ZebDF_Open reports: the first step that failed.
constexpr int32_t kOpenReady = 0;
constexpr int32_t kOpenNoPrinter = 1;
constexpr int32_t kOpenStateBit5 = 2;
constexpr int32_t kOpenNoRates = 3;
constexpr int32_t kOpenNoErrorMode = 4;

// ZebDF_Open: the port at 9600 baud, the generation stored in `printerType`, error mode 3, the
// VAT table refreshed. The port stays open whatever failed after it was opened.
int32_t Open(Link& link, int32_t& printerType, VatTable& table, const char* port);
// ZebDF_Close: the port closed with a pause on either side, so that the printer has finished.
void Close(SerialPort& port);
// ZebDF_GetPrinterType: the generation detected now, stored nowhere.
int32_t DetectPrinterType(Link& link);
// ZebDF_GetState: bits 0-2 from the DLE answer (in reverse order), bits 3-6 from the status
// bytes 1-4 of the generation's status request. A failed query leaves its bits 0.
uint16_t State(Link& link, int32_t printerType);

// ZebDF_GetPrinterInfo: "name, ver. version" in `buffer`, cut to its size; empty on failure.
constexpr size_t kPrinterInfoCapacity = 512;
const char* PrinterInfo(Link& link, char (&buffer)[kPrinterInfoCapacity]);
// ZebDF_GetPrinterTime: the computer's local time with the printer's date, hour and minute.
SYSTEMTIME* PrinterTime(Link& link, SYSTEMTIME& record);

}  // namespace paragon::sale
