// The few socket calls the agent makes beside the HTTP library, for either system (the sockets
// are the library's socket_t: an int on POSIX, a SOCKET on Windows).
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

namespace paragon::tools::sys {

// Waits until the socket can be read (or written) for at most `wait`: 1 when it can, 0 when it
// cannot yet (the wait ended or was interrupted), -1 when the socket failed.
int PollSocket(socket_t sock, bool write, std::chrono::milliseconds wait);
// Sends without the process being signalled when the peer has gone; what send returns.
ssize_t SendToSocket(socket_t sock, const char* data, size_t size);
// Sends what is written at once (TCP_NODELAY). Without it an answer written in two pieces, its
// headers and then its body, keeps the second piece back until the client acknowledges the
// first, which a client on a kept-alive connection delays by up to 40 ms.
void SendAtOnce(socket_t sock);
// Makes reads and writes return at once, whatever they could do.
void SetNonBlocking(socket_t sock);
// What recv returns (0: the peer has closed; less than 0: nothing there yet, or failed).
ssize_t ReceiveFromSocket(socket_t sock, char* data, size_t size);
// One socket of a PollSockets call: what to wait for, and what it found.
struct SocketWait {
  socket_t sock;
  bool write = false;    // wait until it can be written too (it is always watched for reading)
  bool readable = false;  // found: something to read, the peer's end, or a failure
  bool writable = false;
};
// Waits up to `wait` until one of the sockets is ready; how many are.
int PollSockets(std::vector<SocketWait>& sockets, std::chrono::milliseconds wait);
// A bound socket's queue of connections not yet accepted, as long as the system allows: the
// HTTP library asks for five, and a connection that finds the queue full is tried again by its
// client only a second later.
void ListenLong(socket_t sock);
// Shuts both directions and closes.
void CloseSocket(socket_t sock);
// The options of a listening socket, given to the HTTP library in place of its own: the port
// is this socket's alone while it listens (the library's own let a second agent listen on the
// same port beside the first, SO_REUSEPORT on Linux, SO_REUSEADDR on Windows), and on POSIX it
// may be taken again at once after a restart, its old connections still closing.
void ListenAlone(socket_t sock);
// Why a socket with those options cannot listen on `address` and `port`, in the system's words
// (the HTTP library tells only that it failed), and for a port in use which programs listen
// there where the system tells; empty when it can now.
std::string ListenProblem(const std::string& address, int port);
// The programs listening on the TCP port, as "paragond (process 42)", joined by ", "; empty
// where the system does not tell (no listener, or one this user may not look at).
std::string ListenersOn(int port);

}  // namespace paragon::tools::sys
