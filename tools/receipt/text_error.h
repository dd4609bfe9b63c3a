// A text the tools cannot convert: a character the code page lacks, or bytes that are not
// UTF-8. Its own header, below both conversions (text.h, printer_text.h), so that neither
// needs the other to name it.
#pragma once

#include <stdexcept>

namespace paragon::tools {

class TextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace paragon::tools
