// getaddrinfo is the same call on POSIX and Windows; only its failures are numbered apart
// (wsaErrorFromAddressLookup).
#include "platform/address_lookup.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win_sockets.h"

// Filled in as a sockaddr_in and copied into the zeroed storage, so the bytes past it stay zero.
// askResolver's comparison of addresses relies on the same zeroed storage.
SocketAddress ipv4SocketAddress(const in_addr& address, unsigned short port) {
    SocketAddress result;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr = address;
    std::memcpy(&result.storage, &ipv4, sizeof ipv4);
    result.size = sizeof ipv4;
    return result;
}

SocketAddress ipv6SocketAddress(const in6_addr& address, unsigned long scope, unsigned short port) {
    SocketAddress result;
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    ipv6.sin6_addr = address;
    // The type of sin6_scope_id is taken from the field itself, so the conversion from unsigned
    // long is explicit whatever the platform calls it.
    ipv6.sin6_scope_id = decltype(ipv6.sin6_scope_id)(scope);
    std::memcpy(&result.storage, &ipv6, sizeof ipv6);
    result.size = sizeof ipv6;
    return result;
}

// Copies the storage into the family's own struct before reading it. An address of another family,
// such as a default-constructed one, comes out as "?".
std::string describe(const SocketAddress& address) {
    char text[64] = {};
    if (address.family() == AF_INET) {
        sockaddr_in ipv4{};
        std::memcpy(&ipv4, &address.storage, sizeof ipv4);
        if (inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text) == nullptr) return "?";
        return std::string(text) + ":" + std::to_string(ntohs(ipv4.sin_port));
    }
    if (address.family() == AF_INET6) {
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, &address.storage, sizeof ipv6);
        if (inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text) == nullptr) return "?";
        // Appended piece by piece: mingw's GCC 12 sees a false overlap in "%" + to_string().
        std::string result = "[";
        result += text;
        if (ipv6.sin6_scope_id != 0) {
            result += '%';
            result += std::to_string(ipv6.sin6_scope_id);
        }
        result += "]:";
        result += std::to_string(ntohs(ipv6.sin6_port));
        return result;
    }
    return "?";
}

namespace {

// What the resolver's thread hands back; shared, so that a thread left to finish alone still
// has it to write into.
struct Answer {
    // Guards answered and lookup, which the resolver's thread writes and lookUpName reads.
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    NameLookup lookup;
};

NameLookup askResolver(const std::string& name, unsigned short port) {
    NameLookup lookup;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port is passed as digits, so no service name has to be looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int result = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &list);
    // On failure there is no list to free, hence the early return.
    if (result != 0) {
        lookup.outcome = NameLookup::Outcome::NotFound;
        lookup.error = wsaErrorFromAddressLookup(result);
        return lookup;
    }
    for (const addrinfo* entry = list;
         entry != nullptr && lookup.addresses.size() < NameLookup::maxAddresses;
         entry = entry->ai_next) {
        if (entry->ai_addr == nullptr) continue;
        const int family = entry->ai_addr->sa_family;
        const std::size_t size = family == AF_INET    ? sizeof(sockaddr_in)
                                 : family == AF_INET6 ? sizeof(sockaddr_in6)
                                                      : 0;
        // Skips other families, and entries too short for the copy below to read size bytes from.
        if (size == 0 || std::size_t(entry->ai_addrlen) < size) continue;
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, size);
        address.size = socklen_t(size);
        bool seen = false;
        // The family is part of the bytes compared, so an IPv4 address never equals an IPv6 one.
        // Order is kept because only the later duplicate is dropped.
        for (const SocketAddress& earlier : lookup.addresses)
            seen = seen || std::memcmp(&earlier.storage, &address.storage, size) == 0;
        if (!seen) lookup.addresses.push_back(address);
    }
    freeaddrinfo(list);
    lookup.outcome =
        lookup.addresses.empty() ? NameLookup::Outcome::NotFound : NameLookup::Outcome::Found;
    // The resolver succeeded but no entry was usable; NotFound still needs an error number.
    if (lookup.addresses.empty()) lookup.error = WSANO_DATA;
    return lookup;
}

}  // namespace

NameLookup lookUpName(const std::string& name, unsigned short port,
                      std::chrono::milliseconds within) {
    const auto answer = std::make_shared<Answer>();
    try {
        // Everything is captured by value: the thread may outlive this call, and with it the
        // caller's name. Its copy of the shared pointer keeps Answer alive until it has finished.
        std::thread([answer, name, port] {
            // Asked before the lock is taken. wait_for must have the mutex back before it can
            // return, so holding it during a slow lookup would keep the caller past its time.
            NameLookup found = askResolver(name, port);
            const std::lock_guard<std::mutex> lock(answer->mutex);
            answer->lookup = std::move(found);
            answer->answered = true;
            answer->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: asked here, bounded by the resolver's own time-outs alone.
        return askResolver(name, port);
    }
    std::unique_lock<std::mutex> lock(answer->mutex);
    // The predicate covers an answer that came before the wait began, and wake-ups without one.
    // When time is up, the default NameLookup goes back, whose outcome is NoAnswer.
    if (!answer->done.wait_for(lock, within, [&] { return answer->answered; })) return {};
    // Copied while the lock is still held.
    return answer->lookup;
}
