#include "link/connection_setup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/boxes/win_messagebox.h"
#include "kit/tx.h"
#include "link/connection_steps.h"

namespace connectionsteps {

[[noreturn]] void failStepWith(const char* format, int status, int error, const char* line) {
    ConnectionSetup::removeRouterMapping();
    char first[64];
    std::snprintf(first, sizeof first, format, error);
    const std::string text = std::string(first) + "\n" + line;
    MessageBoxA(txWindow(), text.c_str(), "Error", MB_ICONERROR | MB_OK);
    std::exit(status);
}

[[noreturn]] void failStep(const char* format, int status) {
    const int error = WSAGetLastError();
    failStepWith(format, status, error, ConnectionSetup::errorExplanation(error));
}

void startSockets() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) failStep("WSAStartup error #%d!", 1);
}

// The link carries one small message each way per frame, and each side waits for the other's
// before it sends again: Nagle's algorithm would hold a message back until the previous one is
// acknowledged, a round trip (or a delayed acknowledgement) per frame. The bytes stay the same.
void sendAtOnce(SOCKET linked) {
    const int on = 1;
    setsockopt(linked, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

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

}  // namespace connectionsteps

void ConnectionSetup::finish(SOCKET linked) {
    if (linked == INVALID_SOCKET) return;
    removeRouterMapping();
    // Sockets are shut down before the link is closed, as the program always did.
    WSACleanup();
    closesocket(linked);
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
