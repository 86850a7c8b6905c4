// What Windows Sockets itself does not give, for Windows builds; the rest is the system's.

#include "platform/win_sockets.h"

// A set of one socket: Windows counts the sockets in a set, whatever their handle values.
bool socketFitsSelectSet(SOCKET socket) { return socket != INVALID_SOCKET; }

// SO_ERROR already holds the Windows Sockets number.
int wsaErrorFromSocketOption(int soErrorValue) { return soErrorValue; }

// getaddrinfo returns the Windows Sockets number itself.
int wsaErrorFromAddressLookup(int getaddrinfoResult) { return getaddrinfoResult; }
