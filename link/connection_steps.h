// What host() and join() share (connection_host.cpp, connection_join.cpp): a failed step's box
// and end, and the socket settings both sides use.
#pragma once

#include "platform/win_sockets.h"
#include "router/port_mapping.h"

namespace connectionsteps {

// A failed set-up step: the box with the step's number, a line in plain words below it, then
// the end of the program with `status` (the router's mapping removed first).
[[noreturn]] void failStepWith(const char* format, int status, int error, const char* line);
// The same for the step's last Windows Sockets error.
[[noreturn]] void failStep(const char* format, int status);

// Windows Sockets 2.2, or the box for WSAStartup's failure.
void startSockets();
// Each message leaves at once (TCP_NODELAY).
void sendAtOnce(SOCKET linked);
// `ms` (0 for less) as select() takes it.
timeval timeoutOf(long long ms);
void setBlocking(SOCKET socket, bool blocking);

// Asks the router to open the drawing port in the background, once; what it said so far is
// routerMapping()'s report (null before it was asked).
void askRouter();
router::PortMapping* routerMapping();

}  // namespace connectionsteps
