// Linking the two copies by one TCP connection on DrawingPort, running the shared canvas on it,
// and tidying up afterwards. A failed Windows Sockets step before the link is final: an error
// box captioned "Error" with the WSAGetLastError() number, then exit with the step's status:
//   "WSAStartup error #%d!" 1, "Socket create error #%d!" 2, "Bind error #%d!" 3 (host),
//   "Listen error #%d!" 4 (host), "Connect error #%d!" 3 (join).
#pragma once

struct ConnectionSetup {
    // Listens on any local IPv4 address, shows "Waiting for connections..." centred on the
    // canvas (not cleared, lock not raised) and waits for one peer. Escape, pressed at any time
    // during the wait (a press from before it does not count; a key still held does), gives it
    // up: returns with no link and no message, Windows Sockets shut down and the port let go. Once a peer is linked
    // the listening socket is closed, so a late joiner is refused at once. Runs the shared
    // canvas on the link and returns when it has ended. On POSIX systems the listening socket
    // may reuse an address still held by an ended link, so hosting again right away binds; a
    // port another program listens on still fails with "Bind error #10048!".
    static void host();

    // Connects to `address` (IPv4 dotted text, no name look-up; anything else fails). Gives up
    // after connectTimeoutMs with "Connect error #10060!"; a refusal fails at once (#10061).
    // Clears the canvas to black, selects the heading font, runs the shared canvas on the link
    // and returns when it has ended.
    static void join(const char* address);
    // The same with another time-out for the connection attempt (tests shorten it).
    static void join(const char* address, int connectTimeoutMs);

    // How long a connection attempt may take, as Windows Sockets allows one.
    static constexpr int connectTimeoutMs = 21000;
    // How often the host's wait looks at Escape.
    static constexpr int escapePollMs = 50;
};
