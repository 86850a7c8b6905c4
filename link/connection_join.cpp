/*
 * Turns the typed text into a linked socket: join() makes a list of addresses of it and hands that
 * to connectInTurn() with the time left, which calls connectWithin() on each socket it makes.
 * Failures go upward as a Windows Sockets error number, through WSAGetLastError() and then
 * Attempt, and end in failStepWith(), which shows the box and exits. startSockets() has to come
 * before the look-up and the sockets.
 */
#include "link/connection_setup.h"

#include <chrono>
#include <vector>

#include "kit/tx.h"
#include "link/connection_steps.h"
#include "link/drawing_port.h"
#include "link/typed_address.h"
#include "platform/address_lookup.h"
#include "platform/win_sockets.h"

using namespace connectionsteps;

namespace {

// Connects within timeoutMs. False with the error number set for WSAGetLastError.
bool connectWithin(SOCKET socket, const SocketAddress& address, int timeoutMs) {
    const sockaddr* target = address.get();
    // FD_SET may take only a socket that fits the set. One that does not gets a plain blocking
    // connect, whose duration timeoutMs does not govern.
    if (!socketFitsSelectSet(socket)) return connect(socket, target, address.size) != SOCKET_ERROR;

    // Non-blocking, connect() returns at once and select() does the waiting. Every path from here
    // passes the switch back to blocking below.
    setBlocking(socket, false);
    int error = 0;
    if (connect(socket, target, address.size) == SOCKET_ERROR) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            int ready;
            do {
                // An interrupted select() starts over with the time still left, not a full
                // timeoutMs, and with fresh sets, since select() overwrites them. Past the
                // deadline timeoutOf() turns the negative rest into 0: one look without waiting.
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
                // Readiness says only that the attempt is over; SO_ERROR tells how it ended.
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
        // Set after setBlocking(), whose own socket call could replace the number the caller
        // reads.
        WSASetLastError(error);
        return false;
    }
    return true;
}

}  // namespace

SOCKET ConnectionSetup::join(const char* address) { return join(address, connectTimeoutMs); }

SOCKET ConnectionSetup::join(const char* address, int timeoutMs) {
    startSockets();
    // Taken before the look-up so that its time counts: 4000 ms spent out of 21000 leave 17000 for
    // connecting.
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
    // The rest may be zero or negative after a slow look-up; connectInTurn() then gives each
    // address a share of 0.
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
        // With 21000 ms and three addresses the first gets 7000. Refused at once, it leaves the
        // second about 10500; if it uses its share up, 14000 remain and the second gets 7000.
        const long long share = left > 0 ? left / static_cast<long long>(addresses.size() - i) : 0;
        if (connectWithin(socket, addresses[i], int(share))) {
            attempt.socket = socket;
            return attempt;
        }
        // Read before closesocket(), which may change the last error.
        const int error = WSAGetLastError();
        closesocket(socket);
        refused = refused || error == WSAECONNREFUSED;
        timedOut = timedOut || error == WSAETIMEDOUT;
        if (firstFailure == 0) firstFailure = error;
    }
    // A socket that could not be made counts only when no connection failed: with no IPv6 socket
    // and a refused IPv4 address, the result is the refusal and noSocket stays false.
    if (firstFailure == 0 && socketError != 0) {
        attempt.noSocket = true;
        attempt.error = socketError;
    } else {
        // A refusal wins over a time-out whichever came first. An empty list also ends here, as
        // WSAETIMEDOUT.
        attempt.error = refused    ? WSAECONNREFUSED
                        : timedOut ? WSAETIMEDOUT
                                   : (firstFailure != 0 ? firstFailure : WSAETIMEDOUT);
    }
    WSASetLastError(attempt.error);
    return attempt;
}
