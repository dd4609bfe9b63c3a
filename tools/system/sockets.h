// The few socket calls the agent makes beside the HTTP library, for either system (the sockets
// are the library's socket_t: an int on POSIX, a SOCKET on Windows).
#pragma once

#include <httplib.h>

#include <chrono>

namespace paragon::tools::sys {

// Waits until the socket can be read (or written) for at most `wait`: 1 when it can, 0 when it
// cannot yet (the wait ended or was interrupted), -1 when the socket failed.
int PollSocket(socket_t sock, bool write, std::chrono::milliseconds wait);
// Sends without the process being signalled when the peer has gone; what send returns.
ssize_t SendToSocket(socket_t sock, const char* data, size_t size);
// Shuts both directions and closes.
void CloseSocket(socket_t sock);

}  // namespace paragon::tools::sys
