#include "link/connection_setup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/boxes/win_messagebox.h"
#include "kit/console/end_signal.h"
#include "kit/tx.h"
#include "link/drawing_port.h"
#include "link/nearby_hosts.h"
#include "link/typed_address.h"
#include "platform/address_lookup.h"
#include "platform/interface_addresses.h"
#include "platform/win_keys.h"
#include "platform/win_sockets.h"
#include "router/port_mapping.h"

namespace {

constexpr COLORREF waitingTextColor = 0x96C864;
constexpr char waitingText[] = "Waiting for connections...";

// --- The router ---------------------------------------------------------------------------

// The drawing port's mapping on the router, from "Server" to the program's end. Never deleted:
// an end on another thread (the window closed, std::exit there) may meet the wait still
// reading it; close() is what ends it.
router::PortMapping* routerMapping = nullptr;

void removeAtExit() { ConnectionSetup::removeRouterMapping(); }

void askRouter() {
    if (routerMapping != nullptr) return;
    router::Settings settings;
    settings.request.port = DrawingPort;
    settings.request.lease = std::chrono::minutes(10);
    settings.removeLimit = std::chrono::milliseconds(ConnectionSetup::removeLimitMs);
    routerMapping = new router::PortMapping(settings);
    std::atexit(removeAtExit);
}

// A failed set-up step: the box with the step's number, a line in plain words below it, then
// the end of the program.
[[noreturn]] void failStepWith(const char* format, int status, int error, const char* line) {
    ConnectionSetup::removeRouterMapping();
    char first[64];
    std::snprintf(first, sizeof first, format, error);
    const std::string text = std::string(first) + "\n" + line;
    MessageBoxA(txWindow(), text.c_str(), "Error", MB_ICONERROR | MB_OK);
    std::exit(status);
}

// The same for the step's last Windows Sockets error.
[[noreturn]] void failStep(const char* format, int status) {
    const int error = WSAGetLastError();
    failStepWith(format, status, error, ConnectionSetup::errorExplanation(error));
}

void startSockets() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) failStep("WSAStartup error #%d!", 1);
}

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

// The link carries one small message each way per frame, and each side waits for the other's
// before it sends again: Nagle's algorithm would hold a message back until the previous one is
// acknowledged, a round trip (or a delayed acknowledgement) per frame. The bytes stay the same.
void sendAtOnce(SOCKET linked) {
    const int on = 1;
    setsockopt(linked, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

bool fitsSelect(SOCKET socket) { return socketFitsSelectSet(socket); }

timeval timeoutOf(long long ms) {
    if (ms < 0) ms = 0;
    timeval timeout{};
    timeout.tv_sec = time_t(ms / 1000);
    timeout.tv_usec = suseconds_t(ms % 1000 * 1000);
    return timeout;
}

void setBlocking(SOCKET socket, bool blocking) {
    unsigned long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(socket, FIONBIO, &nonBlocking);
}

// --- Host -------------------------------------------------------------------------------------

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
    if (!fitsSelect(listening)) {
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
        if (routerMapping != nullptr) {
            const router::Report report = routerMapping->report();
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

// --- Join -------------------------------------------------------------------------------------

// Connects within timeoutMs. False with the error number set for WSAGetLastError.
bool connectWithin(SOCKET socket, const SocketAddress& address, int timeoutMs) {
    const sockaddr* target = address.get();
    if (!fitsSelect(socket)) return connect(socket, target, address.size) != SOCKET_ERROR;

    setBlocking(socket, false);
    int error = 0;
    if (connect(socket, target, address.size) == SOCKET_ERROR) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            int ready;
            do {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                timeval timeout = timeoutOf(left.count());
                fd_set writable;
                fd_set failed;
                FD_ZERO(&writable);
                FD_ZERO(&failed);
                FD_SET(socket, &writable);
                FD_SET(socket, &failed);
                ready = select(socket + 1, nullptr, &writable, &failed, &timeout);
            } while (ready < 0 && WSAGetLastError() == WSAEINTR);
            if (ready == 0) {
                error = WSAETIMEDOUT;
            } else if (ready < 0) {
                error = WSAGetLastError();
            } else {
                int outcome = 0;
                socklen_t size = sizeof outcome;
                if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &outcome, &size) == SOCKET_ERROR) {
                    error = WSAGetLastError();
                } else {
                    error = wsaErrorFromSocketOption(outcome);
                }
            }
        }
    }
    setBlocking(socket, true);
    if (error != 0) {
        WSASetLastError(error);
        return false;
    }
    return true;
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

SOCKET ConnectionSetup::join(const char* address) { return join(address, connectTimeoutMs); }

SOCKET ConnectionSetup::join(const char* address, int timeoutMs) {
    startSockets();
    const auto start = std::chrono::steady_clock::now();
    const TypedAddress typed = readTypedAddress(address != nullptr ? address : "", DrawingPort);
    std::vector<SocketAddress> peers;
    switch (typed.kind) {
        case TypedAddress::Kind::Ipv4:
        case TypedAddress::Kind::Ipv6: peers.push_back(typed.address); break;
        case TypedAddress::Kind::Name: {
            const NameLookup lookup =
                lookUpName(typed.name, DrawingPort, std::chrono::milliseconds(timeoutMs));
            if (lookup.outcome == NameLookup::Outcome::NoAnswer) {
                failStepWith("Connect error #%d!", 3, WSAETIMEDOUT, errorExplanation(WSAETIMEDOUT));
            }
            if (lookup.outcome == NameLookup::Outcome::NotFound) {
                failStepWith("Connect error #%d!", 3, WSAENETUNREACH, noSuchMachine);
            }
            peers = lookup.addresses;
            break;
        }
        case TypedAddress::Kind::None:
            failStepWith("Connect error #%d!", 3, WSAENETUNREACH, typed.why);
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const Attempt attempt = connectInTurn(peers, timeoutMs - int(spent.count()));
    if (attempt.noSocket) {
        failStepWith("Socket create error #%d!", 2, attempt.error, errorExplanation(attempt.error));
    }
    if (attempt.socket == INVALID_SOCKET) {
        // A typed IPv4 address keeps the lines it always had.
        failStepWith("Connect error #%d!", 3, attempt.error,
                     typed.kind == TypedAddress::Kind::Ipv4 ? errorExplanation(attempt.error)
                                                            : joinErrorExplanation(attempt.error));
    }
    const SOCKET linked = attempt.socket;
    sendAtOnce(linked);

    txSetFillColor(0x000000);
    txClear();
    txSelectFont("Papyrus", 22, 0, 0, false, false, false);
    return linked;
}

ConnectionSetup::Attempt ConnectionSetup::connectInTurn(const std::vector<SocketAddress>& addresses,
                                                        int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Attempt attempt;
    int socketError = 0;
    int firstFailure = 0;
    bool refused = false;
    bool timedOut = false;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const SOCKET socket = ::socket(addresses[i].family(), SOCK_STREAM, 0);
        if (socket == INVALID_SOCKET) {
            // No IPv6 on this machine, say: the next address may still be reached.
            if (socketError == 0) socketError = WSAGetLastError();
            continue;
        }
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const long long share = left > 0 ? left / static_cast<long long>(addresses.size() - i) : 0;
        if (connectWithin(socket, addresses[i], int(share))) {
            attempt.socket = socket;
            return attempt;
        }
        const int error = WSAGetLastError();
        closesocket(socket);
        refused = refused || error == WSAECONNREFUSED;
        timedOut = timedOut || error == WSAETIMEDOUT;
        if (firstFailure == 0) firstFailure = error;
    }
    if (firstFailure == 0 && socketError != 0) {
        attempt.noSocket = true;
        attempt.error = socketError;
    } else {
        attempt.error = refused    ? WSAECONNREFUSED
                        : timedOut ? WSAETIMEDOUT
                                   : (firstFailure != 0 ? firstFailure : WSAETIMEDOUT);
    }
    WSASetLastError(attempt.error);
    return attempt;
}

void ConnectionSetup::linkEnded() {
    if (routerMapping != nullptr) routerMapping->closeSoon();
}

void ConnectionSetup::removeRouterMapping() {
    if (routerMapping != nullptr) routerMapping->close(std::chrono::milliseconds(removeLimitMs));
}

std::vector<std::string> ConnectionSetup::routerLines(const router::Report& report,
                                                      const std::string& ownAddress) {
    const std::string port = std::to_string(DrawingPort);
    const std::string byHand = "Forward TCP port " + port + " to " +
                               (ownAddress.empty() ? "this machine" : ownAddress) +
                               " on the router by hand.";
    switch (report.outcome) {
        case router::Outcome::Asking: return {"Asking the router to open port " + port + "..."};
        case router::Outcome::Mapped:
            return {"Internet address: " + router::formatIpv4(report.outside) +
                    " (the router opened port " + port + ")"};
        case router::Outcome::PrivateOutside:
            return {report.outside != 0
                        ? "The router's own internet address " +
                              router::formatIpv4(report.outside) + " is private (double NAT):"
                        : "The router has no public internet address (double or carrier NAT):",
                    "friends outside this network cannot join."};
        case router::Outcome::NoRouter:
            return {"No router opened port " + port + ": friends outside cannot join.", byHand};
        case router::Outcome::Taken:
            return {"The router keeps port " + port + " for another machine.",
                    "Free it there, or forward it to this machine by hand."};
        case router::Outcome::Refused:
            return {"The router refused to open port " + port + ".",
                    "Allow UPnP or NAT-PMP there, or forward it by hand."};
    }
    return {};
}

void ConnectionSetup::finish(SOCKET linked) {
    if (linked == INVALID_SOCKET) return;
    removeRouterMapping();
    // Sockets are shut down before the link is closed, as the program always did.
    WSACleanup();
    closesocket(linked);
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

const char* ConnectionSetup::errorExplanation(int error) {
    switch (error) {
        case WSAECONNREFUSED: return "Nobody is hosting at that address.";
        case WSAETIMEDOUT: return "Nothing answered within 21 seconds.";
        case WSAEADDRINUSE: return "Another program is using port 46697.";
        case WSAENETUNREACH:
        case WSAEADDRNOTAVAIL: return "That is not an IPv4 address.";
        default: return "The network did not allow it.";
    }
}

const char* ConnectionSetup::joinErrorExplanation(int error) {
    if (error == WSAENETUNREACH || error == WSAEADDRNOTAVAIL || error == WSAEHOSTUNREACH)
        return "This machine has no route to that address.";
    return errorExplanation(error);
}
