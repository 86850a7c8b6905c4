// The hosts a DNS-SD browse finds, kept as the prompt lists them. Everything in it came from the
// network, from anybody: what is kept and what it costs are bounded whatever is announced, names
// are shown only as printable ASCII of a capped length, and only addresses a friend could be
// reached at are listed. Not thread-safe: the browser holds it under its own lock.
//
//   seen(service)              a browse found it: kept, waiting to be resolved (while room lasts)
//   work(now)                  what to resolve next (a few at a time), what to give up on
//   resolved(service, answer)  its address and port; listed when both are fit to join
//   failed / gone(service)     forgotten; a service seen again later is new
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace discovery {

using Clock = std::chrono::steady_clock;

// One service as a browse reports it: its instance name (any bytes) and where it was seen, a
// number of the browsing system's own (an interface and address family).
struct Service {
    std::string name;
    int where = 0;
    bool operator==(const Service&) const = default;
};

// An address a service was resolved to.
struct Address {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address in the first four, in network order
    std::string zone;                      // the interface, for a link-local IPv6 address

    static Address ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static Address ipv6(const std::array<std::uint8_t, 16>& bytes, std::string zone = {});
};

struct Resolution {
    Address address;
    std::uint16_t port = 0;
    bool local = false;  // as seen()'s
};

// How a host shows in the list, and what Tab puts in the prompt.
struct Listed {
    std::string name;      // printable ASCII, at most nameColumns characters
    std::string address;   // digits: IPv4 dotted, IPv6 as RFC 5952 writes it (with "%zone")
    std::uint64_t id = 0;  // the host's own while it stays found (never 0)
};

class FoundHosts {
public:
    struct Limits {
        std::size_t kept = 256;      // services known at once, resolved or waiting
        std::size_t resolving = 16;  // resolutions under way at once
        std::chrono::milliseconds resolveLimit{3000};
        std::size_t listed = 8;  // hosts in the list
    };
    // Only services on `port` are listed: the copies link on it and no other.
    explicit FoundHosts(std::uint16_t port) : FoundHosts(port, Limits{}) {}
    FoundHosts(std::uint16_t port, Limits limits);

    // `local`: the service runs on this machine (so a loopback address is no lie).
    void seen(const Service& service, bool local = false, Clock::time_point now = Clock::now());
    void gone(const Service& service);
    // An answer for a service that is not being resolved (gone meanwhile, given up) is dropped.
    void resolved(const Service& service, const Resolution& answer);
    void failed(const Service& service);
    // The browsing ended: nothing is found any more.
    void clear();

    struct Work {
        std::vector<Service> start;   // to resolve now
        std::vector<Service> cancel;  // resolving too long: given up (already forgotten here)
    };
    Work work(Clock::time_point now = Clock::now());

    // The hosts to list, in the order they were first resolved: one line per instance name, its
    // IPv4 address when it has one. At most Limits::listed.
    std::vector<Listed> listed() const;
    // Resolved hosts beyond those.
    std::size_t unlisted() const;
    // The listed host after the one with `id`, the first when that one is not listed (or `id`
    // is 0); nullopt when nothing is listed. For Tab, going round.
    std::optional<Listed> after(std::uint64_t id) const;
    // Grows with every change to what listed() or unlisted() give.
    std::uint64_t version() const { return version_; }
    std::size_t kept() const { return entries_.size(); }

    // Characters of a name shown in the list.
    static constexpr std::size_t nameColumns = 40;
    // Bytes of a name kept; the rest of a longer one is dropped (a DNS label holds 63).
    static constexpr std::size_t nameBytes = 255;

private:
    enum class State { Waiting, Resolving, Resolved };
    struct Entry {
        Service service;
        State state = State::Waiting;
        Clock::time_point since;
        std::uint64_t order = 0;  // when resolved, for the listing's order
        Address address;
        bool local = false;
    };
    std::vector<Entry>::iterator find(const Service& service);
    struct Host {
        const Entry* first = nullptr;  // its first resolved entry
        const Entry* shown = nullptr;  // its IPv4 entry if any, else its first
    };
    std::vector<Host> hosts() const;
    void forget(std::vector<Entry>::iterator entry);

    std::uint16_t port_;
    Limits limits_;
    std::vector<Entry> entries_;
    std::uint64_t version_ = 0;
    std::uint64_t resolutions_ = 0;
};

// Whether a friend could reach `address` at all: not unspecified, multicast, broadcast or
// reserved, and loopback only for a service on this machine. An IPv6 link-local address needs
// its zone.
bool joinable(const Address& address, bool local);
// The address in digits; an IPv4-mapped IPv6 address as IPv4.
std::string formatAddress(const Address& address);
// A name as the list shows it: printable ASCII kept, every other byte or UTF-8 sequence shown
// as one '?', at most `columns` characters (a longer one cut, ending in "...").
std::string printableName(const std::string& raw, std::size_t columns);
// The name a host announces itself by: `prefix` and the machine's name, cut to the 63 bytes a
// DNS label holds without splitting a UTF-8 character; bytes below ' ' are dropped.
std::string serviceName(const std::string& prefix, const std::string& machine);

}  // namespace discovery
