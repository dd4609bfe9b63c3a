// Several printers: a JSON configuration file, one agent process per printer. The library holds
// one port per process, so each printer gets its own process, its own journal in the shared
// state directory and its own HTTP port (without "http_port": any free one, printed at its
// start); the token is the state directory's one.
//
//   {"state_dir": "/var/lib/paragond", "bind": "127.0.0.1",
//    "allow_origins": ["https://till.example"],
//    "printers": [{"name": "till1", "port": "/dev/ttyUSB0", "baud": 9600, "http_port": 8181},
//                 {"name": "till2", "port": "/dev/ttyUSB1", "http_port": 8182}]}
#pragma once

#include <string>

namespace paragon::agent {

// Empty, or why the name cannot name a printer (it names its journal file).
std::string CheckName(const std::string& name);

// Starts an agent per printer (this program again, `self`), restarts one that ends, and stops
// them all on SIGINT or SIGTERM. The exit status.
int RunConfigured(const std::string& path, const std::string& self);

}  // namespace paragon::agent
