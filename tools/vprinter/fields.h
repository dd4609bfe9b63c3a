// Small readers shared by the command handlers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/decimal_text.h"
#include "vprinter/frame.h"

namespace vprinter {

// Reads up to `max` CR-ended texts that close a command (identification texts and the like);
// false when anything else is left or a text is longer than `maxLength`.
inline bool TakeClosingTexts(FieldReader& r, size_t max, size_t maxLength,
                             std::vector<std::string>* out = nullptr) {
  for (size_t i = 0; i < max && !r.AtEnd(); ++i) {
    auto t = r.Take('\r');
    if (!t || t->size() > maxLength) return false;
    if (out) out->emplace_back(*t);
  }
  return r.AtEnd();
}

// The next amount ended by `terminator`, in hundredths.
inline std::optional<int64_t> TakeAmount(FieldReader& r, char terminator = '/') {
  auto t = r.Take(terminator);
  if (!t) return std::nullopt;
  return ParseHundredths(*t);
}

// The identification pair that closes many commands (short id at most 8, long id at most 32),
// both or none: 0 when it is fine, else the error number (3 for a wrong count, 33 for a text).
inline int IdPairError(FieldReader& r) {
  if (r.AtEnd()) return 0;
  auto shortId = r.Take('\r');
  auto longId = r.Take('\r');
  if (!shortId || !longId || !r.AtEnd()) return 3;
  return shortId->size() <= 8 && longId->size() <= 32 ? 0 : 33;
}

}  // namespace vprinter
