// Socket helpers for tests that must build for Windows too, where there is no socketpair, no
// poll.h and no MSG_DONTWAIT. Loopback only, on ports the system picks.
#pragma once

#include "platform/win_sockets.h"

namespace testnet {

// Windows makes no socket before WSAStartup; the POSIX stand-ins need no start. A test that
// makes sockets of its own holds one start while it does, ended by end() or at the end of scope,
// so a test can still see that the code under test ended its own start.
class SocketsStarted {
public:
    SocketsStarted() {
#ifdef _WIN32
        WSADATA data;
        held_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#endif
    }
    ~SocketsStarted() { end(); }
    void end() {
        if (held_) WSACleanup();
        held_ = false;
    }
    SocketsStarted(const SocketsStarted&) = delete;
    SocketsStarted& operator=(const SocketsStarted&) = delete;

private:
    bool held_ = false;
};

#ifdef _WIN32
constexpr int shutBoth = SD_BOTH;
#else
constexpr int shutBoth = SHUT_RDWR;
#endif

inline sockaddr_in address(unsigned short port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = inet_addr("127.0.0.1");
    return result;
}

// Two connected sockets on 127.0.0.1 of `type`: SOCK_STREAM (a TCP connection) or SOCK_DGRAM
// (two UDP sockets connected to each other, which keep each send as one record). False, with
// nothing left open, when a step failed. `bufferBytes` above 0: each socket's SO_SNDBUF and
// SO_RCVBUF, set before the connection is made, so that the window it offers is that small too.
inline bool connectedPair(int type, SOCKET ends[2], int bufferBytes = 0) {
    auto sized = [bufferBytes](SOCKET s) {
        if (bufferBytes > 0 && s != INVALID_SOCKET) {
            setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bufferBytes, socklen_t(sizeof bufferBytes));
            setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bufferBytes, socklen_t(sizeof bufferBytes));
        }
        return s;
    };
    ends[0] = ends[1] = INVALID_SOCKET;
    sockaddr_in bound = address(0);
    socklen_t length = sizeof bound;
    const SOCKET first = sized(socket(AF_INET, type, 0));
    if (first == INVALID_SOCKET) return false;
    if (bind(first, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        getsockname(first, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        closesocket(first);
        return false;
    }
    const SOCKET second = sized(socket(AF_INET, type, 0));
    bool linked = second != INVALID_SOCKET;
    if (type == SOCK_STREAM) {
        linked = linked && listen(first, 1) == 0 &&
                 connect(second, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
        const SOCKET accepted = linked ? accept(first, nullptr, nullptr) : INVALID_SOCKET;
        closesocket(first);
        if (accepted == INVALID_SOCKET) {
            if (second != INVALID_SOCKET) closesocket(second);
            return false;
        }
        ends[0] = accepted;
        ends[1] = second;
        return true;
    }
    sockaddr_in secondBound = address(0);
    socklen_t secondLength = sizeof secondBound;
    linked = linked &&
             bind(second, reinterpret_cast<sockaddr*>(&secondBound), sizeof secondBound) == 0 &&
             getsockname(second, reinterpret_cast<sockaddr*>(&secondBound), &secondLength) == 0 &&
             connect(first, reinterpret_cast<sockaddr*>(&secondBound), sizeof secondBound) == 0 &&
             connect(second, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
    if (!linked) {
        closesocket(first);
        if (second != INVALID_SOCKET) closesocket(second);
        return false;
    }
    ends[0] = first;
    ends[1] = second;
    return true;
}

// True when `socket` has something to read (or has ended) within timeoutMs.
inline bool readableWithin(SOCKET socket, int timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval timeout{};
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = timeoutMs % 1000 * 1000;
    return select(int(socket) + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

}  // namespace testnet
