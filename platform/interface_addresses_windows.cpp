// The machine's addresses, for Windows builds: the adapters' list in place of getifaddrs.
// Uses none of the kit's own Windows names, so it takes the system's headers whole.

// winsock2.h comes before the headers that build on it.
#include <winsock2.h>

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <vector>

#include "platform/interface_addresses.h"

namespace {

// The unicast addresses of `family` of the adapters that are up and not loopback, as `keep`
// takes them (it gives the text, or nothing), each once, at most `most`.
template <class Keep>
std::vector<std::string> adapterAddresses(ULONG family, std::size_t most, Keep keep) {
    std::vector<std::string> found;
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                            GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    // The list's size is only known once asked; it may grow between two calls.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
        result = GetAdaptersAddresses(family, flags, nullptr, list, &size);
    }
    if (result != NO_ERROR) return found;
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr && found.size() < most; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr && found.size() < most; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != family) continue;
            const std::string text = keep(address);
            if (text.empty()) continue;
            if (std::find(found.begin(), found.end(), text) == found.end()) found.push_back(text);
        }
    }
    return found;
}

}  // namespace

std::vector<std::string> ipv4InterfaceAddresses() {
    return adapterAddresses(AF_INET, std::size_t(-1), [](const sockaddr* any) {
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(any);
        if ((ntohl(ipv4->sin_addr.s_addr) >> 24) == 127) return std::string();
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr) return std::string();
        return std::string(text);
    });
}

std::vector<std::string> ipv6InterfaceAddresses() {
    return adapterAddresses(AF_INET6, maxIpv6InterfaceAddresses, [](const sockaddr* any) {
        const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(any);
        if (!listedIpv6Address(ipv6->sin6_addr.s6_addr)) return std::string();
        char text[INET6_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET6, &ipv6->sin6_addr, text, sizeof text) == nullptr)
            return std::string();
        return std::string(text);
    });
}

unsigned long interfaceIndex(const std::string& name) {
    if (name.empty() || name.size() > 255) return 0;
    return if_nametoindex(name.c_str());
}
