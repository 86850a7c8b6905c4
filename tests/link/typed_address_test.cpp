// What the "Enter IP: " text is read as: a strict dotted IPv4 address first, then IPv6 forms,
// then a machine's name.
#include <gtest/gtest.h>

#include <string>

#include "link/typed_address.h"
#include "platform/address_lookup.h"
#include "platform/interface_addresses.h"

namespace {

using Kind = TypedAddress::Kind;
// Passed to each readTypedAddress call here, and describe() prints it after the address, so the
// ":46697" in the expected strings has to change together with it.
constexpr unsigned short port = 46697;

// Gives failure messages a readable word for the kind. The switch has no default label, so
// compilers that check enum switches can point out an enumerator that was added but not handled.
std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::Ipv4: return "IPv4";
        case Kind::Ipv6: return "IPv6";
        case Kind::Name: return "name";
        case Kind::None: return "none";
    }
    // Reached only by a value that matches none of the four cases, such as one cast from an
    // integer.
    return "?";
}

// Runs each text through readDottedIpv4 alone and then through the whole of readTypedAddress, so a
// form the strict reader turns down can't come back as IPv4 from a later step.
TEST(DottedIpv4, OnlyFourDecimalPartsFrom0To255) {
    struct Case {
        const char* text;
        const char* read;  // as describe() gives it; nullptr: no IPv4 address
    } cases[] = {
        {"127.0.0.1", "127.0.0.1:46697"},
        {"192.168.77.2", "192.168.77.2:46697"},
        {"0.0.0.0", "0.0.0.0:46697"},
        {"255.255.255.255", "255.255.255.255:46697"},
        {"10.0.0.7", "10.0.0.7:46697"},
        // Forms the resolver and inet_addr read as IPv4 addresses.
        {"3232255489", nullptr},  // 192.168.77.1 as one number
        {"010.1.1.1", nullptr},   // 8.1.1.1 in octal
        {"01.2.3.4", nullptr},
        {"1.2.3.04", nullptr},
        {"0x7f.0.0.1", nullptr},
        {"0x7f000001", nullptr},
        {"1.2.3", nullptr},  // 1.2.0.3
        {"1.2", nullptr},
        {"127.1", nullptr},
        // Out of range, misplaced dots, more parts.
        {"256.1.1.1", nullptr},
        {"1.2.3.256", nullptr},
        {"1.2.3.1000", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1..2.3", nullptr},
        {".1.2.3.4", nullptr},
        {"1.2.3.4.", nullptr},
        // Anything before or after.
        {" 1.2.3.4", nullptr},
        {"1.2.3.4 ", nullptr},
        {"1.2.3.4\n", nullptr},
        {"1.2.3.4x", nullptr},
        {"+1.2.3.4", nullptr},
        {"1.2.3.-4", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // Fresh and zeroed for each row. Only the returned bool is checked, and the address itself
        // is compared through typed below.
        in_addr address{};
        const bool read = readDottedIpv4(c.text, address);
        EXPECT_EQ(read, c.read != nullptr) << "'" << c.text << "'";
        // For refused texts only the address family is checked, not the kind, because a text that
        // is no IPv4 address may still be handed on as a name.
        const TypedAddress typed = readTypedAddress(c.text, port);
        if (c.read != nullptr) {
            EXPECT_EQ(typed.kind, Kind::Ipv4) << c.text;
            EXPECT_EQ(describe(typed.address), c.read);
        } else {
            // None of them is read as an IPv4 address by any step.
            EXPECT_NE(typed.address.family(), AF_INET) << "'" << c.text << "'";
        }
    }
    // The part where inet_addr would go on reading.
    in_addr address{};
    EXPECT_FALSE(readDottedIpv4(std::string_view("1.2.3.4\0junk", 12), address));
}

// The expected strings are in describe()'s form: lower case, zeros shortened, brackets around the
// address and the zone as a number. So "2001:DB8:0:0:0:0:0:2" has to come out as
// "[2001:db8::2]:46697".
TEST(TypedAddress, Ipv6WithOrWithoutBracketsAndLinkLocalWithItsZone) {
    // Looked up at run time because an interface's index belongs to the machine. The rows that
    // type the zone as "lo" expect this number in its place.
    const std::string lo = std::to_string(interfaceIndex("lo"));
    struct Case {
        const char* text;
        std::string read;
    } cases[] = {
        {"::1", "[::1]:46697"},
        {"[::1]", "[::1]:46697"},
        {"2001:db8::2", "[2001:db8::2]:46697"},
        {"[2001:db8::2]", "[2001:db8::2]:46697"},
        {"2001:DB8:0:0:0:0:0:2", "[2001:db8::2]:46697"},
        {"fe80::1%7", "[fe80::1%7]:46697"},
        {"[fe80::1%7]", "[fe80::1%7]:46697"},
        // An IPv4-mapped one is the IPv4 address it holds.
        {"::ffff:192.168.77.2", "192.168.77.2:46697"},
#ifndef _WIN32
        {"fe80::1%lo", "[fe80::1%" + lo + "]:46697"},
        {"[fe80::1%lo]", "[fe80::1%" + lo + "]:46697"},
#endif
    };
    for (const Case& c : cases) {
        const TypedAddress typed = readTypedAddress(c.text, port);
        EXPECT_EQ(typed.kind, Kind::Ipv6) << c.text << ": " << kindName(typed.kind);
        EXPECT_EQ(describe(typed.address), c.read) << c.text;
    }
}

// Three reasons are told apart. Malformed text is notAnAddress, a link-local address without a
// zone is needsZone, and a well-formed zone that fits no interface is noSuchInterface, which
// includes the number 0 and one too large for 32 bits.
TEST(TypedAddress, BadIpv6FormsAreNoAddressAndSayWhy) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"[::1", typedaddress::notAnAddress},
        {"::1]", typedaddress::notAnAddress},
        {"[[::1]]", typedaddress::notAnAddress},
        {"[]", typedaddress::notAnAddress},
        {"[::1]:46697", typedaddress::notAnAddress},
        {"2001:db8:::1", typedaddress::notAnAddress},
        {"1:2:3:4:5:6:7:8:9", typedaddress::notAnAddress},
        {"2001:db8::g", typedaddress::notAnAddress},
        {"::1 ", typedaddress::notAnAddress},
        {"[1.2.3.4]", typedaddress::notAnAddress},
        {"fe80::1%", typedaddress::notAnAddress},
        {"fe80::1%lo%lo", typedaddress::notAnAddress},
        {"fe80::1%lo/1", typedaddress::notAnAddress},
        {"fe80::1%../etc", typedaddress::notAnAddress},
        {"%lo", typedaddress::notAnAddress},
        {"fe80::1", typedaddress::needsZone},
        {"[fe80::1]", typedaddress::needsZone},
        {"fe80::1%0", typedaddress::noSuchInterface},
        {"fe80::1%99999999999", typedaddress::noSuchInterface},
        {"fe80::1%nosuchif0", typedaddress::noSuchInterface},
    };
    for (const Case& c : cases) {
        const TypedAddress typed = readTypedAddress(c.text, port);
        EXPECT_EQ(typed.kind, Kind::None) << c.text << ": " << kindName(typed.kind);
        // Compares the characters, not the pointers, so the reason may be any string with the same
        // text.
        EXPECT_STREQ(typed.why, c.why) << c.text;
    }
}

TEST(TypedAddress, NamesAreHandedOnAsTypedAndOtherTextIsNoAddress) {
    for (const char* name : {"localhost", "quillo-host", "anna.example", "HOST.local", "pc_7.lan.",
                             "a", "x1.y2", "1host", "0x7f.com"}) {
        const TypedAddress typed = readTypedAddress(name, port);
        EXPECT_EQ(typed.kind, Kind::Name) << name << ": " << kindName(typed.kind);
        // Nothing is normalised: "HOST.local" keeps its capitals and "pc_7.lan." its final dot.
        EXPECT_EQ(typed.name, name);
    }
    // Probes the limit on one label from both sides: 63 letters before the dot are a name, 64 are
    // not.
    const std::string label63(63, 'a');
    EXPECT_EQ(readTypedAddress(label63 + ".b", port).kind, Kind::Name);
    EXPECT_EQ(readTypedAddress(label63 + "a.b", port).kind, Kind::None);
    // Grows in steps of ten to 260 characters.
    std::string long253;
    while (long253.size() < 251) long253 += "abcdefghi.";
    // Only ever shortens, so the 'x' is not used. What is left is 25 labels of nine letters with
    // their dots, 250 characters, and then "abc". It must not end in a stray dot or an overlong
    // label, so that total length alone decides the next two checks.
    long253.resize(253, 'x');
    EXPECT_EQ(readTypedAddress(long253, port).kind, Kind::Name) << long253.size();
    // The added letter makes the last label "abcx", still well formed, so the refusal comes from
    // the 254th character.
    EXPECT_EQ(readTypedAddress(long253 + "x", port).kind, Kind::None);

    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {"", typedaddress::notAnAddress},
        {"-host", typedaddress::notAnAddress},
        {"host-", typedaddress::notAnAddress},
        {"a..b", typedaddress::notAnAddress},
        {".host", typedaddress::notAnAddress},
        {"host..", typedaddress::notAnAddress},
        {".", typedaddress::notAnAddress},
        {"host name", typedaddress::notAnAddress},
        {"host\tname", typedaddress::notAnAddress},
        {"host.123", typedaddress::notAnAddress},  // a number last: no name
        {"abc.0x1f", typedaddress::notAnAddress},
        {"caf\xc3\xa9.local", typedaddress::notAnAddress},
        {"$(reboot)", typedaddress::notAnAddress},
        {"../etc/hosts", typedaddress::notAnAddress},
        {"host;ls", typedaddress::notAnAddress},
        {"0x7f000001", typedaddress::notAnAddress},
        // Digits and dots: the IPv4 address's own line, as before.
        {"1.2.3", typedaddress::notIpv4},
        {"256.1.1.1", typedaddress::notIpv4},
        {"1.2.3.4.5", typedaddress::notIpv4},
        {"010.1.1.1", typedaddress::notIpv4},
        {"3232255489", typedaddress::notIpv4},
        {" 1.2.3.4", typedaddress::notIpv4},
        {"1.2.3.4 ", typedaddress::notIpv4},
    };
    for (const Case& c : cases) {
        const TypedAddress typed = readTypedAddress(c.text, port);
        EXPECT_EQ(typed.kind, Kind::None) << "'" << c.text << "': " << kindName(typed.kind);
        EXPECT_STREQ(typed.why, c.why) << "'" << c.text << "'";
    }
}

}  // namespace
