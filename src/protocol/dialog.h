#pragma once

#include "paragon/paragon.h"

namespace paragon {
// The Polish Yes/No/Cancel question shown when the printer stays silent.
int PARAGON_CDECL DefaultTimeoutDialog(void);
}  // namespace paragon
