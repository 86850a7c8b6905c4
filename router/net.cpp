#include "router/net.h"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace router {
namespace {

#ifdef _WIN32
using Native = SOCKET;
constexpr Native noSocket = INVALID_SOCKET;
void closeNative(Native s) { closesocket(s); }
bool inProgress() {
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
bool interrupted() { return WSAGetLastError() == WSAEINTR; }
void makeNonBlocking(Native s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
#else
using Native = int;
constexpr Native noSocket = -1;
void closeNative(Native s) { close(s); }
bool inProgress() { return errno == EINPROGRESS || errno == EAGAIN; }
bool interrupted() { return errno == EINTR; }
void makeNonBlocking(Native s) { fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK); }
#endif

Native native(std::intptr_t handle) { return Native(handle); }

sockaddr_in socketAddress(Endpoint at) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(at.port);
    address.sin_addr.s_addr = htonl(at.address);
    return address;
}

// A wait is cut into slices so that the stop flag is seen soon.
constexpr milliseconds slice{50};

}  // namespace

#ifdef _WIN32
NetUse::NetUse() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}
NetUse::~NetUse() { WSACleanup(); }
#else
NetUse::NetUse() = default;
NetUse::~NetUse() = default;
#endif

Socket::~Socket() {
    if (valid()) closeNative(native(handle_));
}

Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (valid()) closeNative(native(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool Socket::valid() const { return native(handle_) != noSocket && handle_ != -1; }

std::optional<Socket> Socket::udpTo(Endpoint to) {
    const Native s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == noSocket) return std::nullopt;
    Socket made(static_cast<std::intptr_t>(s));
    makeNonBlocking(s);
    if ((to.address >> 28) == 0xE) {
        // Multicast: one hop, the router's own network.
        const unsigned char ttl = 2;
        setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl),
                   sizeof ttl);
        // Bound, not connected: the answers come from the devices' own addresses.
        sockaddr_in any = socketAddress({0, 0});
        if (bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
        return made;
    }
    const sockaddr_in target = socketAddress(to);
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
        return std::nullopt;
    return made;
}

std::optional<Socket> Socket::tcpTo(Endpoint to, const Ask& ask) {
    const Native s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == noSocket) return std::nullopt;
    Socket made(static_cast<std::intptr_t>(s));
    makeNonBlocking(s);
    const sockaddr_in target = socketAddress(to);
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return made;
    if (!inProgress() || !made.waitFor(true, ask)) return std::nullopt;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0)
        return std::nullopt;
    return made;
}

Ipv4 Socket::localAddress() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (getsockname(native(handle_), reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
    return ntohl(local.sin_addr.s_addr);
}

bool waitToRead(std::intptr_t handle, const Ask& ask) {
    Socket borrowed(handle);
    const bool ready = borrowed.waitFor(false, ask);
    borrowed.handle_ = -1;  // still the library's
    return ready;
}

bool Socket::waitFor(bool writable, const Ask& ask) const {
    for (;;) {
        if (ask.over()) return false;
        const milliseconds wait = std::min(ask.left(), slice);
#ifdef _WIN32
        fd_set set;
        FD_ZERO(&set);
        FD_SET(native(handle_), &set);
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(native(handle_), &failed);
        timeval timeout{long(wait.count() / 1000), long(wait.count() % 1000 * 1000)};
        const int ready =
            select(0, writable ? nullptr : &set, writable ? &set : nullptr, &failed, &timeout);
#else
        pollfd entry{native(handle_), short(writable ? POLLOUT : POLLIN), 0};
        const int ready = poll(&entry, 1, int(wait.count()));
#endif
        if (ready > 0) return true;
        if (ready < 0 && !interrupted()) return false;
    }
}

bool Socket::sendAll(const void* bytes, std::size_t size, const Ask& ask) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        if (!waitFor(true, ask)) return false;
#ifdef _WIN32
        const int sent = send(native(handle_), at, int(size), 0);
#else
        const long sent = send(native(handle_), at, size, MSG_NOSIGNAL);
#endif
        if (sent < 0) {
            if (inProgress() || interrupted()) continue;
            return false;
        }
        at += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool Socket::sendTo(const void* bytes, std::size_t size, Endpoint to) {
    const sockaddr_in target = socketAddress(to);
    return sendto(native(handle_), static_cast<const char*>(bytes), int(size), 0,
                  reinterpret_cast<const sockaddr*>(&target), sizeof target) == long(size);
}

long Socket::receive(void* into, std::size_t capacity, const Ask& ask, Endpoint* from) {
    for (;;) {
        if (!waitFor(false, ask)) return timedOut;
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
#ifdef _WIN32
        const int got = recvfrom(native(handle_), static_cast<char*>(into), int(capacity), 0,
                                 reinterpret_cast<sockaddr*>(&sender), &senderSize);
        // A datagram larger than the room is cut and flagged; what fitted is kept.
        if (got < 0 && WSAGetLastError() == WSAEMSGSIZE) return long(capacity);
#else
        const long got = recvfrom(native(handle_), into, capacity, 0,
                                  reinterpret_cast<sockaddr*>(&sender), &senderSize);
#endif
        if (got < 0) {
            if (inProgress() || interrupted()) continue;
            // A refused datagram (ICMP port unreachable) on a connected UDP socket: no answer
            // there, nothing worth waiting on.
            return failed;
        }
        if (from != nullptr) {
            from->address = ntohl(sender.sin_addr.s_addr);
            from->port = ntohs(sender.sin_port);
        }
        return long(got);
    }
}

}  // namespace router
