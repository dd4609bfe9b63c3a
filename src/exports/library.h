// The library's process-wide objects, owned in one place so that their order is defined:
// created at load in declaration order, destroyed at unload in reverse.
//
// Only the exported functions (src/exports/) reach them, through Lib(). Each exported function
// hands down what the code below needs: a command gets the Link (Lib().link), a port function the
// port (Lib().link.port). Code below src/exports/ never calls Lib() and never includes this
// header; tests/check_layers.py keeps it so.
#pragma once

#include "commands/second.h"
#include "protocol/link.h"

namespace paragon {

struct Library {
  Link link;
  // What the second family's last messages said, one record per kind; released before the link.
  commands::second::MessageRecords secondMessages;

  Library();
  ~Library();
};

Library& Lib();

}  // namespace paragon
