// The machine's own addresses, as a friend on the network could type them, and its
// interfaces' numbers for IPv6 zones.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Every IPv4 address of an interface that is up, other than the loopback ones (127.0.0.0/8),
// in dotted form, each once, in the order the system lists them. Empty when there is none
// (or the list cannot be had).
std::vector<std::string> ipv4InterfaceAddresses();

// The IPv6 addresses of the interfaces that are up that reach past their own link (global and
// unique local ones: no loopback, link-local, multicast, IPv4-mapped or old site-local
// address), in compressed form, each once, in the order the system lists them, at most
// maxIpv6InterfaceAddresses (a machine may hold many temporary ones). Empty when none.
std::vector<std::string> ipv6InterfaceAddresses();
constexpr std::size_t maxIpv6InterfaceAddresses = 8;

// Whether the 16 bytes of an IPv6 address make one ipv6InterfaceAddresses lists.
bool listedIpv6Address(const unsigned char* bytes);

// The number of the network interface named `name`, as an IPv6 zone names it
// ("fe80::1%eth0"); 0 when there is none of that name.
unsigned long interfaceIndex(const std::string& name);
