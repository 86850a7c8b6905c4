// Linking the two copies by one TCP connection on DrawingPort, and letting the link go after
// the shared canvas has run on it. A failed Windows Sockets step before the link is final: an
// error box captioned "Error" with the WSAGetLastError() number, then exit with the step's status:
//   "WSAStartup error #%d!" 1, "Socket create error #%d!" 2, "Bind error #%d!" 3 (host),
//   "Listen error #%d!" 4 (host), "Connect error #%d!" 3 (join).
// The box's text is that first line, then a line in plain words (errorExplanation).
// host() is in connection_host.cpp, join() in connection_join.cpp, the router's mapping in
// connection_router.cpp; what they share in connection_steps.h.
#pragma once

#include <string>
#include <vector>

#include "platform/address_lookup.h"
#include "platform/win_sockets.h"
#include "router/port_mapping.h"

struct ConnectionSetup {
    // Listens on every local address, IPv6 and IPv4 on one socket (IPv4 alone where the
    // machine has no IPv6), shows "Waiting for connections..." centred on the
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

    // Connects to `address` as typed at the prompt (link/typed_address.h): a dotted IPv4
    // address, an IPv6 one (bracketed or not, a link-local one with its zone) or a machine's
    // name, looked up by the system's resolver. The whole attempt, the look-up included, is
    // given connectTimeoutMs; a name's addresses are tried in turn within it
    // (connectInTurn). Fails with "Connect error #10060!" when the time is up, #10061 at once
    // on a refusal, and #10051 at once for a text that is no address, or a name the resolver
    // found no address for (each with its own line). Once linked, clears the canvas to black,
    // selects the heading font and returns the linked socket (blocking, TCP_NODELAY); never
    // returns without one.
    static SOCKET join(const char* address);
    // The same with another time-out for the connection attempt (tests shorten it).
    static SOCKET join(const char* address, int connectTimeoutMs);

    // One connection attempt to each address in turn until one links, all of them within
    // timeoutMs: each is given an equal share of the time still left, so one that never
    // answers leaves time for those after it, and one refused at once gives its share on.
    // `socket` is the linked socket (blocking), or INVALID_SOCKET with `error` the most telling
    // failure: a refusal (someone is there), else the time being up, else the first failure.
    // `noSocket` when no socket could be made for any of them.
    struct Attempt {
        SOCKET socket = INVALID_SOCKET;
        int error = 0;
        bool noSocket = false;
    };
    static Attempt connectInTurn(const std::vector<SocketAddress>& addresses, int timeoutMs);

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

    // The lines shown below "Waiting for connections...": the host's IPv4 addresses, a few to
    // a line, then its IPv6 ones, one to a line, the first after "IPv6: " (or "127.0.0.1 (this
    // machine only)" when there is none of either), the port, "Escape cancels". At most four
    // lines of IPv4 addresses and three of IPv6, and five of both together, so that everything
    // fits the canvas.
    static std::vector<std::string> waitingLines(const std::vector<std::string>& addresses,
                                                 const std::vector<std::string>& ipv6 = {});

    // The plain-words line under an error box's first line, for a Windows Sockets number:
    // 10061 "Nobody is hosting at that address.", 10060 "Nothing answered within 21 seconds.",
    // 10048 "Another program is using port 46697.", 10051 and 10049 "That is not an IPv4
    // address.", and a generic line for any other number.
    static const char* errorExplanation(int error);
    // The same for a join to an IPv6 address or a name, where 10051, 10049 and 10065 mean no
    // route from this machine: "This machine has no route to that address."
    static const char* joinErrorExplanation(int error);
    // The line of a name the resolver found no address for.
    static constexpr char noSuchMachine[] = "No machine of that name was found.";

    // How long a connection attempt may take, as Windows Sockets allows one.
    static constexpr int connectTimeoutMs = 21000;
    // How often the host's wait looks at Escape.
    static constexpr int escapePollMs = 50;
};
