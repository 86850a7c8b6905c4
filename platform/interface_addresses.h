// The machine's own IPv4 addresses, as a friend on the network could type them.
#pragma once

#include <string>
#include <vector>

// Every IPv4 address of an interface that is up, other than the loopback ones (127.0.0.0/8),
// in dotted form, each once, in the order the system lists them. Empty when there is none
// (or the list cannot be had).
std::vector<std::string> ipv4InterfaceAddresses();
