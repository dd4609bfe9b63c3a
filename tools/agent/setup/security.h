// The agent's door: the state directory, the token every request must carry, and the origins
// whose pages may call it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace paragon::agent {

class SetupError : public tools::Error {
 public:
  using tools::Error::Error;
};

// The directory given, else $XDG_STATE_HOME/paragond, else ~/.local/state/paragond; created
// (mode 0700, only the user) when missing.
std::string StateDirectory(const std::string& given);

// The token in <dir>/token: made at the first start from the system's random source and written
// to a file only the user can read; a token file that others can read is refused.
std::string LoadOrCreateToken(const std::string& dir);

// Compares in a time that does not depend on where the two differ.
bool SameSecret(std::string_view a, std::string_view b);

// The value of an "Authorization: Bearer <token>" header, or empty.
std::string BearerToken(std::string_view header);

}  // namespace paragon::agent
