// IPv4 addresses as the router's answers give them: read strictly, written in digits, and
// told apart by whether the internet can reach them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace router {

// An IPv4 address, its first byte the most significant: 192.168.1.20 is 0xC0A80114.
using Ipv4 = std::uint32_t;

// Four decimal parts 0..255 joined by dots, nothing else: no spaces, signs, leading zeros
// (010 is not 10), fewer parts or a name. nullopt for anything else.
std::optional<Ipv4> parseIpv4(std::string_view text);

// "a.b.c.d".
std::string formatIpv4(Ipv4 address);

// False for the addresses nobody on the internet can reach this network at: private (10/8,
// 172.16/12, 192.168/16), the carriers' shared 100.64/10, loopback, link-local, "this
// network" 0/8, the documentation and benchmark blocks, 192.0.0/24, multicast and 240/4.
bool isPublicIpv4(Ipv4 address);

}  // namespace router
