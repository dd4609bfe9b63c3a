// The live-log channel's directory must be private: a real directory (not a link), owned by this
// user and closed to everybody else. The library checks it before it sends a line there, the
// viewer before it listens there; one check serves both so that they cannot drift apart.
#pragma once

#include <string>

namespace paragon::platform {

bool IsPrivateDirectory(const std::string& path);

}  // namespace paragon::platform
