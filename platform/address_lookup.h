// Addresses of either family to connect to, and looking a machine's name up through the
// system's resolver (the hosts file, DNS, and whatever else the system is set to ask, such as
// multicast DNS for .local names) within a bound of time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/win_sockets.h"

// One IPv4 or IPv6 address with its port, as connect() takes it.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t size = 0;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

SocketAddress ipv4SocketAddress(const in_addr& address, unsigned short port);
// `scope` is the interface a link-local address is on (its zone); 0 for none.
SocketAddress ipv6SocketAddress(const in6_addr& address, unsigned long scope, unsigned short port);
// The address in digits, an IPv6 one in brackets with its zone's number ("[fe80::1%2]"),
// then ":" and the port; for logs and tests.
std::string describe(const SocketAddress& address);

struct NameLookup {
    enum class Outcome {
        Found,     // addresses holds at least one address
        NotFound,  // the resolver answered with no address; error says why
        NoAnswer,  // the resolver had not answered when the time was up
    };
    Outcome outcome = Outcome::NoAnswer;
    // IPv4 and IPv6 stream addresses in the resolver's order (which puts the likelier first),
    // each once, at most maxAddresses of them.
    std::vector<SocketAddress> addresses;
    // NotFound: the Windows Sockets number (WSAHOST_NOT_FOUND, WSANO_DATA, WSATRY_AGAIN, ...).
    int error = 0;

    static constexpr std::size_t maxAddresses = 16;
};

// Looks `name` up for TCP on `port`, waiting at most `within`: the resolver runs on a thread
// of its own, left to finish alone when the time is up (what it finds then is dropped), so a
// name server that never answers holds the caller no longer than that. The name is handed to
// the resolver as it is: the caller checks that it is one.
NameLookup lookUpName(const std::string& name, unsigned short port,
                      std::chrono::milliseconds within);
