// What the user typed at "Enter IP: ", read as join() reads it, in this order:
//   1. a dotted IPv4 address, read strictly: four decimal parts from 0 to 255, none with a
//      leading zero, nothing before or after. The resolver would also read "3232255489",
//      "010.1.1.1" (in octal) or "1.2.3" as IPv4 addresses; here they are none.
//   2. an IPv6 address, with or without brackets ("2001:db8::1", "[2001:db8::1]"), a
//      link-local one with its zone ("fe80::1%eth0", or the interface's number, "%2"). An
//      IPv4-mapped one ("::ffff:192.0.2.1") is taken as the IPv4 address it holds.
//   3. a machine's name for the resolver: labels of letters, digits, '-' and '_' (none
//      starting or ending with '-') of at most 63 characters, at most 253 in all, one final
//      dot allowed; the last label no number, so that no IPv4 form the resolver reads as
//      digits passes as a name.
// Anything else is no address, with a line in plain words saying why.
#pragma once

#include <string>
#include <string_view>

#include "platform/address_lookup.h"
#include "platform/win_sockets.h"

struct TypedAddress {
    enum class Kind { Ipv4, Ipv6, Name, None };
    Kind kind = Kind::None;
    SocketAddress address;  // Ipv4, Ipv6: the address with the port
    std::string name;       // Name: as typed
    const char* why = "";   // None: the line for the error box
};

TypedAddress readTypedAddress(std::string_view text, unsigned short port);

// Step 1 alone: true, with the address, for a strict dotted IPv4 address.
bool readDottedIpv4(std::string_view text, in_addr& address);

// The lines of the texts that are no address.
namespace typedaddress {
inline constexpr char notIpv4[] = "That is not an IPv4 address.";
inline constexpr char notAnAddress[] = "That is not an address or a machine name.";
inline constexpr char needsZone[] =
    "A link-local address needs its interface after %, as in fe80::1%eth0.";
inline constexpr char noSuchInterface[] = "This machine has no network interface of that name.";
}  // namespace typedaddress
