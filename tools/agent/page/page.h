// The status page served at "/": plain HTML and script, no data of its own. It takes the token
// from the address's fragment (#token=..., which browsers never send to a server) or asks for
// it, keeps it for the tab only, and sends it with every call.
#pragma once

namespace paragon::agent {

extern const char* const kStatusPage;

}  // namespace paragon::agent
