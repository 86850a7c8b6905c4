/*
 * Keeps the services found on the network and turns them into a short, ordered list of hosts to
 * join. seen() adds a service as Waiting, work() hands it out for resolving, and resolved() either
 * completes it or drops it; hosts() then groups the completed ones by name for listing. The
 * version rises when the list may have changed. Nothing here takes a lock, so callers sharing the
 * object hold their own around each call.
 */
#include "discovery/found_hosts.h"

#include <algorithm>
#include <map>

namespace discovery {

Address Address::ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    Address address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

Address Address::ipv6(const std::array<std::uint8_t, 16>& bytes, std::string zone) {
    Address address;
    address.v6 = true;
    address.bytes = bytes;
    address.zone = std::move(zone);
    return address;
}

namespace {

// ::ffff:a.b.c.d is an IPv4 address in IPv6's clothes.
bool mappedIpv4(const Address& address) {
    if (!address.v6) return false;
    for (int i = 0; i < 10; ++i)
        if (address.bytes[std::size_t(i)] != 0) return false;
    return address.bytes[10] == 0xFF && address.bytes[11] == 0xFF;
}

Address asIpv4(const Address& address) {
    if (!mappedIpv4(address)) return address;
    return Address::ipv4(address.bytes[12], address.bytes[13], address.bytes[14],
                         address.bytes[15]);
}

bool ipv4Joinable(const std::uint8_t* b, bool local) {
    if (b[0] == 0) return false;    // 0.0.0.0/8: "this network"
    if (b[0] >= 224) return false;  // multicast, reserved, broadcast
    if (b[0] == 127) return local;  // another machine's loopback is its own
    return true;
}

}  // namespace

bool joinable(const Address& given, bool local) {
    const Address address = asIpv4(given);
    if (!address.v6) return ipv4Joinable(address.bytes.data(), local);
    const auto& b = address.bytes;
    if (b[0] == 0xFF) return false;  // multicast
    bool zeroUpTo12 = true;
    for (int i = 0; i < 12; ++i) zeroUpTo12 = zeroUpTo12 && b[std::size_t(i)] == 0;
    if (zeroUpTo12) {
        const bool low = b[12] == 0 && b[13] == 0 && b[14] == 0 && b[15] <= 1;
        // ::1 is loopback, :: unspecified, the rest the old IPv4-compatible form.
        return low && b[15] == 1 && local;
    }
    // fe80::/10: only the top two bits of the second byte count, so fe80 to febf match. Each link
    // has its own such addresses, so without a zone there is no telling which interface to use.
    const bool linkLocal = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
    return !linkLocal || !address.zone.empty();
}

std::string formatAddress(const Address& given) {
    const Address address = asIpv4(given);
    const auto& b = address.bytes;
    if (!address.v6) {
        return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
               "." + std::to_string(b[3]);
    }
    unsigned groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = unsigned(b[std::size_t(2 * i)]) << 8 | b[std::size_t(2 * i + 1)];
    // The longest run of two or more zero groups, the first of equals, becomes "::".
    int bestStart = -1;
    // Starting at 1 leaves a single zero group as it is, and the strict comparison below keeps the
    // first of equal runs: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            // One less than the run, as the loop's own ++i takes the last step.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        std::string group;
        // Writes hex digits from the lowest up without leading zeros: 0x0db8 gives "db8". The test
        // for an empty group lets a zero still give "0".
        for (unsigned value = groups[i]; value != 0 || group.empty(); value >>= 4)
            group.insert(group.begin(), digits[value & 0xF]);
        text += group;
    }
    if (!address.zone.empty()) text += "%" + address.zone;
    return text;
}

// Leaves only printable ASCII, so a name from the network cannot send control codes to a terminal,
// and one byte is one column. A two-byte character such as C3 A9 becomes a single "?".
std::string printableName(const std::string& raw, std::size_t columns) {
    std::string shown;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (byte >= ' ' && byte < 0x7F) {
            shown.push_back(char(byte));
            continue;
        }
        shown.push_back('?');
        // The rest of a UTF-8 sequence goes with its lead byte.
        const std::size_t rest = byte >= 0xC2 && byte <= 0xDF   ? 1
                                 : byte >= 0xE0 && byte <= 0xEF ? 2
                                 : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                                : 0;
        // Only real continuation bytes are skipped, so a broken sequence does not swallow the text
        // after it: E2 followed by "a" gives "?a".
        for (std::size_t k = 0; k < rest && i + 1 < raw.size() &&
                                (static_cast<unsigned char>(raw[i + 1]) & 0xC0) == 0x80;
             ++k)
            ++i;
    }
    if (shown.size() > columns) {
        // The dots count towards the width: 10 columns keep 7 characters and "...", while 2
        // columns leave just "..".
        const std::size_t kept = columns > 3 ? columns - 3 : 0;
        shown = shown.substr(0, kept) + std::string("...").substr(0, columns - kept);
    }
    return shown;
}

std::string serviceName(const std::string& prefix, const std::string& machine) {
    // The longest label DNS allows, counted in bytes and not in characters.
    constexpr std::size_t labelBytes = 63;
    std::string name;
    for (const char c : prefix + machine)
        if (static_cast<unsigned char>(c) >= ' ') name.push_back(c);
    if (name.size() <= labelBytes) return name;
    // name[cut] is the first byte left out. If a two-byte character lies at 62 and 63, byte 63 is
    // a continuation, so the cut moves to 62 and the whole character goes.
    std::size_t cut = labelBytes;
    // Not inside a UTF-8 character: back to its lead byte.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

FoundHosts::FoundHosts(std::uint16_t port, Limits limits) : port_(port), limits_(limits) {}

std::vector<FoundHosts::Entry>::iterator FoundHosts::find(const Service& service) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& entry) { return entry.service == service; });
}

void FoundHosts::forget(std::vector<Entry>::iterator entry) {
    // Only resolved entries are listed, so losing any other leaves the list, and the version, as
    // they were.
    if (entry->state == State::Resolved) ++version_;
    entries_.erase(entry);
}

void FoundHosts::seen(const Service& given, bool local, Clock::time_point now) {
    // The name is cut the same way in gone() and resolved(), so an overlong one still matches its
    // entry.
    Service service{given.name.substr(0, nameBytes), given.where};
    if (find(service) != entries_.end()) return;
    // Past the bound, a service is not kept: a flood pushes out nothing already found.
    if (entries_.size() >= limits_.kept) return;
    entries_.push_back(Entry{std::move(service), State::Waiting, now, 0, {}, local});
}

void FoundHosts::gone(const Service& given) {
    const auto entry = find(Service{given.name.substr(0, nameBytes), given.where});
    if (entry != entries_.end()) forget(entry);
}

// The entry is dropped, not retried: the service has to be seen again to get another turn.
void FoundHosts::failed(const Service& given) { gone(given); }

void FoundHosts::resolved(const Service& given, const Resolution& answer) {
    const auto entry = find(Service{given.name.substr(0, nameBytes), given.where});
    // An answer may come after the service went or timed out, or be a second one for the same
    // service; none of these changes anything.
    if (entry == entries_.end() || entry->state != State::Resolving) return;
    if (answer.port != port_ || !joinable(answer.address, entry->local || answer.local)) {
        forget(entry);
        return;
    }
    entry->state = State::Resolved;
    entry->address = asIpv4(answer.address);
    // The number is both the place in the list and the host's id. clear() does not set the count
    // back, so an old id does not come to mean another host.
    entry->order = ++resolutions_;
    ++version_;
}

void FoundHosts::clear() {
    if (!entries_.empty()) ++version_;
    entries_.clear();
}

// Expired entries go first, so their slots are free for waiting ones in the same call: with a
// limit of 4 and 4 resolving, one of them expired, one service is cancelled and one waiting is
// started. The entries change state here, so the caller must carry out both lists.
FoundHosts::Work FoundHosts::work(Clock::time_point now) {
    Work work;
    std::size_t resolving = 0;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->state == State::Resolving && now - entry->since >= limits_.resolveLimit) {
            work.cancel.push_back(entry->service);
            entry = entries_.erase(entry);
            continue;
        }
        if (entry->state == State::Resolving) ++resolving;
        ++entry;
    }
    for (Entry& entry : entries_) {
        if (resolving >= limits_.resolving) break;
        if (entry.state != State::Waiting) continue;
        entry.state = State::Resolving;
        entry.since = now;
        work.start.push_back(entry.service);
        ++resolving;
    }
    return work;
}

// One host may have several entries, say one per interface or address family. The earliest
// resolved gives its place and id, while the address shown may come from another: IPv6 resolved as
// 3 and IPv4 as 5 stay at 3 but show the IPv4 address. The pointers lead into entries_ and hold
// only until it changes.
std::vector<FoundHosts::Host> FoundHosts::hosts() const {
    std::map<std::string, Host> byName;
    for (const Entry& entry : entries_) {
        if (entry.state != State::Resolved) continue;
        Host& host = byName[entry.service.name];
        if (host.first == nullptr || entry.order < host.first->order) host.first = &entry;
        // IPv4 goes before IPv6, and within one family the earliest resolved wins, so the address
        // shown does not change with each new answer.
        const bool betterShown =
            host.shown == nullptr || (host.shown->address.v6 && !entry.address.v6) ||
            (host.shown->address.v6 == entry.address.v6 && entry.order < host.shown->order);
        if (betterShown) host.shown = &entry;
    }
    std::vector<Host> ordered;
    ordered.reserve(byName.size());
    for (const auto& [name, host] : byName) ordered.push_back(host);
    std::sort(ordered.begin(), ordered.end(),
              [](const Host& a, const Host& b) { return a.first->order < b.first->order; });
    return ordered;
}

std::vector<Listed> FoundHosts::listed() const {
    std::vector<Listed> lines;
    for (const Host& host : hosts()) {
        if (lines.size() == limits_.listed) break;
        lines.push_back(Listed{printableName(host.first->service.name, nameColumns),
                               formatAddress(host.shown->address), host.first->order});
    }
    return lines;
}

std::size_t FoundHosts::unlisted() const {
    const std::size_t all = hosts().size();
    return all > limits_.listed ? all - limits_.listed : 0;
}

// Steps through the listed hosts and wraps round: with ids 2, 5 and 7, after(5) gives 7 and
// after(7) gives 2. An id no longer listed starts again from the first.
std::optional<Listed> FoundHosts::after(std::uint64_t id) const {
    const std::vector<Listed> lines = listed();
    if (lines.empty()) return std::nullopt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id) return lines[(i + 1) % lines.size()];
    }
    return lines.front();
}

}  // namespace discovery
