#include "text.h"

#include <iconv.h>
#include <paragon/paragon.h>

#include <cerrno>

#include "printer_text.h"

namespace paragon::tools {

namespace {

// Converts the whole text or throws; iconv is the C library's own, so no table is kept here.
std::string Convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) throw TextError(std::string("no conversion from ") + from + " to " + to);
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (result == size_t(-1)) {
    throw TextError("\"" + std::string(text) + "\" cannot be written in " + to +
                    (errno == EILSEQ ? "" : " (cut short)"));
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Utf8ToCp1250(std::string_view text) {
  return Convert(text, "CP1250", "UTF-8");
}

std::string Cp1250ToUtf8(std::string_view text) {
  return Convert(text, "UTF-8", "CP1250");
}

std::string ToPrinterText(std::string_view utf8) {
  std::string out;
  for (size_t start = 0;;) {
    const size_t end = utf8.find('\n', start);
    out += ToPrinter(utf8.substr(start, end - start)).bytes;
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace paragon::tools
