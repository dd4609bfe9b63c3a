// A text the tools cannot convert: a character the code page lacks, or bytes that are not
// UTF-8. Its own header, below both conversions (text.h, printer_text.h), so that neither
// needs the other to name it.
#pragma once

#include "errors/error.h"

namespace paragon::tools {

class TextError : public Error {
 public:
  using Error::Error;
};

}  // namespace paragon::tools
