// The machine's addresses on POSIX, from getifaddrs; Windows builds take
// interface_addresses_windows.cpp.
#include "platform/interface_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

// The addresses of `family` of the interfaces that are up and not loopback, as `keep` takes
// them (it gives the text, or nothing), each once, at most `most`.
template <class Keep>
std::vector<std::string> interfaceAddresses(int family, std::size_t most, Keep keep) {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    // A failed call leaves no list to free, and the caller sees the same empty result as for a
    // machine without addresses.
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* entry = list; entry != nullptr && found.size() < most;
         entry = entry->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested first. Matching the
        // family here is what lets keep cast to that family's struct.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != family) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const std::string text = keep(entry->ifa_addr);
        if (text.empty()) continue;
        // Compared as text, so an address held by two interfaces is listed once and counts once
        // towards most.
        if (std::find(found.begin(), found.end(), text) == found.end()) found.push_back(text);
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

std::vector<std::string> ipv4InterfaceAddresses() {
    // The largest size_t stands for no limit.
    return interfaceAddresses(AF_INET, std::size_t(-1), [](const sockaddr* any) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(any);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) return std::string();
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr)
            return std::string();
        return std::string(text);
    });
}

std::vector<std::string> ipv6InterfaceAddresses() {
    return interfaceAddresses(AF_INET6, maxIpv6InterfaceAddresses, [](const sockaddr* any) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(any);
        if (!listedIpv6Address(address->sin6_addr.s6_addr)) return std::string();
        char text[INET6_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) == nullptr)
            return std::string();
        return std::string(text);
    });
}

unsigned long interfaceIndex(const std::string& name) {
    // IF_NAMESIZE includes the terminating zero, so a name of that length or more cannot belong to
    // an interface.
    if (name.empty() || name.size() >= IF_NAMESIZE) return 0;
    return if_nametoindex(name.c_str());
}
