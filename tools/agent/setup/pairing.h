// Pairing the status page with the agent without typing the token: a small page in the state
// directory, readable by the user alone, that sends the browser to the status page with the
// token in the address's fragment (which a browser never sends to a server). The token thus
// never appears on the terminal, in a log or on a command line others can read.
#pragma once

#include <string>

namespace paragon::agent {

// The status page's address for a browser on this machine.
std::string PageAddress(const std::string& bind, int port);

// Writes <dir>/<name>.page.html (mode 0600) and returns its file:// address.
std::string WritePairingPage(const std::string& dir, const std::string& name,
                             const std::string& pageAddress, const std::string& token);

// The file:// address of a file's absolute path (a Linux or a Windows one).
std::string FileAddress(const std::string& path);

}  // namespace paragon::agent
