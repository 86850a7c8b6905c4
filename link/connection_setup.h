// Linking the two copies by one TCP connection on DrawingPort, and letting the link go after
// the shared canvas has run on it. A failed Windows Sockets step before the link is final: an
// error box captioned "Error" with the WSAGetLastError() number, then exit with the step's status:
//   "WSAStartup error #%d!" 1, "Socket create error #%d!" 2, "Bind error #%d!" 3 (host),
//   "Listen error #%d!" 4 (host), "Connect error #%d!" 3 (join).
// The box's text is that first line, then a line in plain words (errorExplanation).
#pragma once

#include <string>
#include <vector>

#include "platform/win_sockets.h"
#include "router/port_mapping.h"

struct ConnectionSetup {
    // Listens on any local IPv4 address, shows "Waiting for connections..." centred on the
    // canvas with waitingLines below it (not cleared, lock not raised) and waits for one
    // peer. Once it listens, the router is asked in the background to open the port
    // (router/port_mapping.h); routerLines, below the others, say how that goes and are
    // redrawn when it changes. Nothing of it delays the wait or the accept. Escape, pressed at
    // any time during the wait (a press from before it does not count; a key still held
    // does), or an end requested (kit/console/end_signal.h: a signal, the window closed, the
    // display lost) gives it up: returns INVALID_SOCKET with no message, the router's mapping
    // removed, Windows Sockets shut down and the port let go. Once a peer is linked the listening
    // socket is closed, so a late joiner is refused at once; the linked socket (blocking) is
    // returned with TCP_NODELAY set (each message leaves at once) and the fill colour set
    // to black. On POSIX systems the listening socket may
    // reuse an address still held by an ended link, so hosting again right away binds; a port
    // another program listens on still fails with "Bind error #10048!".
    static SOCKET host();

    // Connects to `address` (IPv4 dotted text, no name look-up; anything else fails). Gives up
    // after connectTimeoutMs with "Connect error #10060!"; a refusal fails at once (#10061).
    // Once linked, clears the canvas to black, selects the heading font and returns the linked
    // socket (blocking, TCP_NODELAY); never returns without one.
    static SOCKET join(const char* address);
    // The same with another time-out for the connection attempt (tests shorten it).
    static SOCKET join(const char* address, int connectTimeoutMs);

    // After the shared canvas has ended on a socket host() or join() returned: removes the
    // router's mapping (within removeLimit), shuts Windows Sockets down, then closes the
    // socket. Does nothing more for INVALID_SOCKET.
    static void finish(SOCKET linked);

    // The link has ended (the friend left or was lost, or Exit): the router's mapping is let
    // go at once, not waited for. Nothing when no mapping was asked for.
    static void linkEnded();
    // Removes the router's mapping, waiting at most removeLimit. Every end of the program
    // passes here: finish(), the wait given up, a failed step's box, and std::exit (an
    // atexit handler, for the kit's own ends).
    static void removeRouterMapping();
    // How long removing the mapping may hold an end up, an unreachable router included.
    static constexpr int removeLimitMs = 2000;

    // The lines under the waiting lines for the router's answer so far: asking; the router's
    // outside address in digits once the port is open; else why friends outside this network
    // cannot join, and what to do. `ownAddress` is this machine's address, to forward to.
    static std::vector<std::string> routerLines(const router::Report& report,
                                                const std::string& ownAddress);

    // The lines shown below "Waiting for connections...": the host's addresses (or
    // "127.0.0.1 (this machine only)" when `addresses` is empty), the port, "Escape cancels".
    static std::vector<std::string> waitingLines(const std::vector<std::string>& addresses);

    // The plain-words line under an error box's first line, for a Windows Sockets number:
    // 10061 "Nobody is hosting at that address.", 10060 "Nothing answered within 21 seconds.",
    // 10048 "Another program is using port 46697.", 10051 and 10049 "That is not an IPv4
    // address.", and a generic line for any other number.
    static const char* errorExplanation(int error);

    // How long a connection attempt may take, as Windows Sockets allows one.
    static constexpr int connectTimeoutMs = 21000;
    // How often the host's wait looks at Escape.
    static constexpr int escapePollMs = 50;
};
