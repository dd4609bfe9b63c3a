// `paragon --version`: the tool's version, and the library's: the one its header named when the
// tool was built, and the file the program has loaded now.
#pragma once

#include <string>

namespace paragon::cli {

std::string VersionText();

}  // namespace paragon::cli
