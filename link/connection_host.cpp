#include "link/connection_setup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "kit/console/end_signal.h"
#include "kit/tx.h"
#include "link/connection_steps.h"
#include "link/drawing_port.h"
#include "link/nearby_hosts.h"
#include "platform/interface_addresses.h"
#include "platform/win_keys.h"
#include "platform/win_sockets.h"
#include "router/port_mapping.h"

using namespace connectionsteps;

namespace {

constexpr COLORREF waitingTextColor = 0x96C864;
constexpr char waitingText[] = "Waiting for connections...";

SOCKET makeSocket() {
    const SOCKET made = socket(AF_INET, SOCK_STREAM, 0);
    if (made == INVALID_SOCKET) failStep("Socket create error #%d!", 2);
    return made;
}

sockaddr_in drawingPortAddress(in_addr_t address) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(DrawingPort);
    result.sin_addr.s_addr = address;
    return result;
}

void allowReuse(SOCKET listening) {
#ifndef _WIN32
    // An ended link leaves the port in TIME_WAIT for a while; without this the next host could
    // not bind. POSIX still refuses a port that another socket listens on.
    const int reuse = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
#else
    (void)listening;
#endif
}

// An IPv6 socket on the drawing port that takes IPv4 peers too (as ::ffff:a.b.c.d), or
// nothing where this machine has no IPv6. A port already held is final: the bind error.
SOCKET listenOnBothFamilies() {
    const SOCKET listening = socket(AF_INET6, SOCK_STREAM, 0);
    if (listening == INVALID_SOCKET) return INVALID_SOCKET;
    // Off by default on Linux, on by default on Windows: said either way.
    const int v6Only = 0;
    if (setsockopt(listening, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only) == SOCKET_ERROR) {
        closesocket(listening);
        return INVALID_SOCKET;
    }
    allowReuse(listening);
    sockaddr_in6 any{};  // all zeroes: the address ::
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(DrawingPort);
    if (bind(listening, reinterpret_cast<const sockaddr*>(&any), sizeof any) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAEADDRINUSE) failStep("Bind error #%d!", 3);
        closesocket(listening);
        return INVALID_SOCKET;
    }
    return listening;
}

// The host's listening socket: both families on one socket, else IPv4 alone.
SOCKET listenOnDrawingPort() {
    SOCKET listening = listenOnBothFamilies();
    if (listening == INVALID_SOCKET) {
        listening = makeSocket();
        allowReuse(listening);
        const sockaddr_in any = drawingPortAddress(htonl(INADDR_ANY));
        if (bind(listening, reinterpret_cast<const sockaddr*>(&any), sizeof any) == SOCKET_ERROR)
            failStep("Bind error #%d!", 3);
    }
    if (listen(listening, 2) == SOCKET_ERROR) failStep("Listen error #%d!", 4);
    return listening;
}

// Where the router's lines start, below the waiting lines.
int routerLinesTop = 0;
constexpr int lineGap = 4;

void showRouterLines(const router::Report& report) {
    txSelectFont("Papyrus", 22, 0, 0, false, false, false);
    const POINT canvas = txGetExtent();
    const int lineHeight = txGetTextExtent("Hg").cy + lineGap;
    // The lines before go first: the canvas is black behind the waiting text.
    const COLORREF fill = txGetFillColor();
    txSetColor(0x000000);
    txSetFillColor(0x000000);
    txRectangle(0, routerLinesTop, canvas.x, routerLinesTop + 2 * lineHeight);
    txSetColor(waitingTextColor);
    txSetFillColor(fill);
    const std::vector<std::string> addresses = ipv4InterfaceAddresses();
    int y = routerLinesTop;
    for (const std::string& line :
         ConnectionSetup::routerLines(report, addresses.empty() ? "" : addresses.front())) {
        // Also said on standard output, for a host started from a terminal (and the tests).
        std::printf("%s\n", line.c_str());
        const SIZE size = txGetTextExtent(line.c_str());
        txTextOut(canvas.x / 2 - size.cx / 2, y, line.c_str());
        y += lineHeight;
    }
    std::fflush(stdout);
}

void showWaitingText() {
    txSelectFont("Papyrus", 70, 0, 0, false, false, false);
    txSetColor(waitingTextColor);
    const POINT canvas = txGetExtent();
    const SIZE text = txGetTextExtent(waitingText);
    const int top = canvas.y / 2 - text.cy / 2;
    txTextOut(canvas.x / 2 - text.cx / 2, top, waitingText);
    // What a friend needs, below it, smaller.
    txSelectFont("Papyrus", 22, 0, 0, false, false, false);
    int y = top + text.cy + 10;
    for (const std::string& line :
         ConnectionSetup::waitingLines(ipv4InterfaceAddresses(), ipv6InterfaceAddresses())) {
        // Also said on standard output, as the router's lines are.
        std::printf("%s\n", line.c_str());
        const SIZE size = txGetTextExtent(line.c_str());
        txTextOut(canvas.x / 2 - size.cx / 2, y, line.c_str());
        y += size.cy + lineGap;
    }
    std::fflush(stdout);
    routerLinesTop = y + 10;
}

// True when a peer may be waiting to be accepted after at most `ms`.
bool peerKnocks(SOCKET listening, int ms) {
    timeval timeout = timeoutOf(ms);
    if (!socketFitsSelectSet(listening)) {
        // No select set can hold it: sleep the slice and just try.
        select(0, nullptr, nullptr, nullptr, &timeout);
        return true;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listening, &readable);
    return select(listening + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

// Waits in short slices for one peer, looking at Escape, the requests to end and the router's
// answer between them. The linked socket (blocking), or INVALID_SOCKET when Escape or an end
// gave the wait up.
SOCKET waitForPeer(SOCKET listening) {
    // The accept must never block, or Escape could not end the wait.
    setBlocking(listening, false);
    // A press from before the wait (the menu's) is no answer to it; a key held down still is.
    GetAsyncKeyState(VK_ESCAPE);
    // From here a signal, the window closed or the display lost end the wait as Escape does,
    // so the router's mapping is removed on the way out.
    endSignalArrived();
    int routerChanges = -1;
    for (;;) {
        if (const router::PortMapping* mapping = routerMapping()) {
            const router::Report report = mapping->report();
            if (report.changes != routerChanges) {
                routerChanges = report.changes;
                showRouterLines(report);
            }
        }
        if (peerKnocks(listening, ConnectionSetup::escapePollMs)) {
            sockaddr_storage peer{};
            socklen_t peerSize = sizeof peer;
            const SOCKET linked = accept(listening, reinterpret_cast<sockaddr*>(&peer), &peerSize);
            if (linked != INVALID_SOCKET) {
                setBlocking(linked, true);
                return linked;
            }
            // A peer that cannot be taken (out of descriptors, say) would make this spin.
            timeval pause = timeoutOf(ConnectionSetup::escapePollMs);
            select(0, nullptr, nullptr, nullptr, &pause);
        }
        if (GetAsyncKeyState(VK_ESCAPE) != 0 || endSignalArrived()) return INVALID_SOCKET;
    }
}

}  // namespace

SOCKET ConnectionSetup::host() {
    startSockets();
    const SOCKET listening = listenOnDrawingPort();

    showWaitingText();
    // Only now: nothing is mapped unless this machine holds the port.
    askRouter();
    SOCKET linked;
    {
        // Friends on this network find the host in their prompt's list for as long as it waits.
        const HostAnnouncement announced;
        linked = waitForPeer(listening);
    }
    if (linked == INVALID_SOCKET) {
        ConnectionSetup::removeRouterMapping();
        WSACleanup();
        closesocket(listening);
        return INVALID_SOCKET;
    }
    // One peer only: a late joiner is refused at once instead of left waiting.
    closesocket(listening);
    sendAtOnce(linked);

    txSetFillColor(0x000000);
    return linked;
}

std::vector<std::string> ConnectionSetup::waitingLines(const std::vector<std::string>& addresses,
                                                       const std::vector<std::string>& ipv6) {
    std::vector<std::string> lines;
    if (addresses.empty() && ipv6.empty()) {
        lines.push_back("Address: 127.0.0.1 (this machine only)");
    } else {
        // A few per line, so that a machine with many interfaces still fits the canvas.
        constexpr std::size_t perLine = 3;
        for (std::size_t i = 0; i < addresses.size() && i < 4 * perLine; i += perLine) {
            std::string line = i == 0 ? (addresses.size() == 1 ? "Address: " : "Addresses: ") : "";
            for (std::size_t j = i; j < i + perLine && j < addresses.size(); ++j) {
                if (j > i) line += ", ";
                line += addresses[j];
            }
            lines.push_back(line);
        }
        // IPv6 addresses are long: one to a line, in what room the IPv4 lines leave.
        const std::size_t room = lines.size() >= 4 ? 1 : 5 - lines.size();
        for (std::size_t i = 0; i < ipv6.size() && i < 3 && i < room; ++i)
            lines.push_back((i == 0 ? "IPv6: " : "") + ipv6[i]);
    }
    lines.push_back("Port " + std::to_string(DrawingPort));
    lines.push_back("Escape cancels");
    return lines;
}
