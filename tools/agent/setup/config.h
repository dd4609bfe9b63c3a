// Several printers: a JSON configuration file, one agent process per printer. The library holds
// one port per process, so each printer gets its own process, its own journal in the shared
// state directory and its own HTTP port (without "http_port": a free one chosen at its first
// start and kept in the state directory, printed at each start); the token is the state
// directory's one.
//
//   {"state_dir": "/var/lib/paragond", "bind": "127.0.0.1",
//    "allow_origins": ["https://till.example"],
//    "printers": [{"name": "till1", "port": "/dev/ttyUSB0", "baud": 9600, "http_port": 8181},
//                 {"name": "till2", "port": "/dev/ttyUSB1", "http_port": 8182}]}
//
// With "mqtt": {"host", "port", "site", "user", "password_file", "tls", "cafile", "certfile",
// "keyfile"} at the top, each agent also links to the broker; a printer's own "mqtt" overrides
// those keys for it.
#pragma once

#include <string>

namespace paragon::agent {

// Empty, or why the name cannot name a printer (it names its journal file) or a site (both name
// topics and the broker client id). Kept to ASCII: a file name and a topic the same on every
// system and broker.
std::string NameProblem(const std::string& name, const std::string& whose = "a printer's name");

// Starts an agent per printer (this program again; `self` is the name it gets as argv[0]),
// restarts one that ends after a pause that grows while it keeps ending, and stops them all on
// a stop request (SIGINT or SIGTERM; on Windows as for RunAgent). The exit status.
int RunConfigured(const std::string& path, const std::string& self);

}  // namespace paragon::agent
