// The few socket calls the router's protocols need, the same on POSIX and Windows. Every wait
// ends by an Ask's deadline or its stop flag; nothing here blocks past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "router/ask.h"
#include "router/ipv4.h"

namespace router {

// An IPv4 address and port.
struct Endpoint {
    Ipv4 address = 0;
    std::uint16_t port = 0;
};

// Sockets on Windows need the library started; elsewhere this does nothing. One per thread
// that uses the calls below, for as long as it does (the count nests, as WSAStartup's does).
class NetUse {
public:
    NetUse();
    ~NetUse();
    NetUse(const NetUse&) = delete;
    NetUse& operator=(const NetUse&) = delete;
};

// Waits within the ask until the socket `handle` (a library's own) has something to read.
bool waitToRead(std::intptr_t handle, const Ask& ask);

// A socket, closed when it goes. Non-blocking from the start.
class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const;

    // A UDP socket whose datagrams go to `to` (unicast or multicast); nullopt when none
    // could be made (no route there, say).
    static std::optional<Socket> udpTo(Endpoint to);
    // A TCP connection to `to`, made within the ask; nullopt when refused or not in time.
    static std::optional<Socket> tcpTo(Endpoint to, const Ask& ask);

    // The local address the socket sends from (0 when unknown).
    Ipv4 localAddress() const;

    // Sends all of `bytes` within the ask.
    bool sendAll(const void* bytes, std::size_t size, const Ask& ask);
    // Sends one datagram to `to` (a socket not connected, as a multicast search's).
    bool sendTo(const void* bytes, std::size_t size, Endpoint to);
    // Waits within the ask for something to read, then reads at most `capacity` bytes (a
    // longer datagram is cut): the count (0 at the end of a TCP stream), timedOut when nothing
    // came in time, failed when the socket failed (a datagram refused by the other end).
    // `from` gets a datagram's sender.
    long receive(void* into, std::size_t capacity, const Ask& ask, Endpoint* from = nullptr);
    static constexpr long timedOut = -1;
    static constexpr long failed = -2;

private:
    friend bool waitToRead(std::intptr_t handle, const Ask& ask);
    explicit Socket(std::intptr_t handle) : handle_(handle) {}
    bool waitFor(bool writable, const Ask& ask) const;
    std::intptr_t handle_ = -1;
};

}  // namespace router
