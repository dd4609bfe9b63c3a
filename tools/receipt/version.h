// `--version` of the tools: the program's version, and the library's: the one its header named
// when the program was built, and the file the program has loaded now.
#pragma once

#include <string>

namespace paragon::tools {

// "<program> X.Y.Z", then "library X.Y.Z (loaded from <file>)".
std::string VersionText(const std::string& program);

}  // namespace paragon::tools
