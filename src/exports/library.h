// The library's process-wide objects, owned in one place so that their order is defined:
// created at load in declaration order, destroyed at unload in reverse.
//
// Only the exported functions (src/exports/) reach them, through Lib(). Each exported function
// hands down what the code below needs: a command gets the Link (Lib().link), a port function the
// port (Lib().link.port). Code below src/exports/ never calls Lib() and never includes this
// header; tests/check_layers.py keeps it so.
#pragma once

#include <cstdint>

#include "commands/second.h"
#include "paragon/paragon.h"
#include "protocol/link.h"
#include "sale/printer.h"
#include "sale/vat_table.h"

namespace paragon {

struct Library {
  // The printer's VAT rates as the sale functions last read them; made before the port.
  sale::VatTable vatTable;
  Link link;
  // What the second family's last messages said, one record per kind; released before the link.
  commands::second::MessageRecords secondMessages;
  // What the sale functions remember between calls: the printer generation found by ZebDF_Open,
  // the number of the next sale line, and the two records whose addresses callers keep.
  int32_t printerType = sale::kNoPrinter;
  uint8_t lineCounter = 1;
  char printerInfo[sale::kPrinterInfoCapacity] = {};
  SYSTEMTIME printerTime = {};

  Library();
  ~Library();
};

Library& Lib();

}  // namespace paragon
