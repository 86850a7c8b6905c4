/*
 * Sorts a typed text into a kind and, for the numeric forms, builds the socket address.
 * readTypedAddress tries strict IPv4 first, then takes a leading bracket or a colon as the mark of
 * IPv6, then tries a machine name. A text handed to readIpv6 is decided there and never falls back
 * to a name. What is left goes to whyNone, which picks the line to show. No name is resolved here;
 * only a zone's name is looked up, through interfaceIndex.
 */
#include "link/typed_address.h"

#include <cstring>
#include <string>

#include "platform/interface_addresses.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A label the resolver would read as a number: decimal digits, or 0x and hex digits.
bool isNumber(std::string_view label) {
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
        for (char c : label.substr(2))
            if (!isHexDigit(c)) return false;
        // A bare "0x" counts as a number too, since the loop finds nothing to object to.
        return true;
    }
    for (char c : label)
        if (!isDigit(c)) return false;
    return !label.empty();
}

// Walks the labels from left to right and remembers the last one, which alone decides whether the
// name could pass for a number: "10.example" is a name, "example.10" is not.
bool isName(std::string_view text) {
    // The final dot goes before the length is checked, so it does not count towards the 253.
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (text.empty() || text.size() > 253) return false;
    std::string_view last;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view label = text.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!isLetter(c) && !isDigit(c) && c != '-' && c != '_') return false;
        last = label;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        if (dot != std::string_view::npos && text.empty()) return false;  // "a..b", "a.."
    }
    return !isNumber(last);
}

TypedAddress none(const char* why) {
    TypedAddress typed;
    typed.why = why;
    return typed;
}

// The zone after '%': an interface's number or its name. 0 when it names none.
unsigned long zoneIndex(std::string_view zone) {
    // Ten digits are enough for the largest 32-bit number, 4294967295, and cannot overflow the
    // 64-bit value below. Longer runs of digits are looked up as an interface name.
    bool digits = !zone.empty() && zone.size() <= 10;
    for (char c : zone) digits = digits && isDigit(c);
    if (digits) {
        unsigned long long value = 0;
        for (char c : zone) value = value * 10 + static_cast<unsigned>(c - '0');
        // 4294967296 and above would be cut to a different interface's number, so they count as
        // naming none.
        return value <= 0xFFFFFFFFull ? static_cast<unsigned long>(value) : 0;
    }
    return interfaceIndex(std::string(zone));
}

bool isZoneText(std::string_view zone) {
    if (zone.empty() || zone.size() > 64) return false;
    for (char c : zone)
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

TypedAddress readIpv6(std::string_view text, unsigned short port) {
    const std::size_t percent = text.find('%');
    const std::string_view digits = text.substr(0, percent);
    // inet_pton reads a whole C string; an IPv6 address is at most 45 characters.
    if (digits.empty() || digits.size() > 45) return none(typedaddress::notAnAddress);
    const std::string address(digits);
    in6_addr ipv6{};
    if (inet_pton(AF_INET6, address.c_str(), &ipv6) != 1) return none(typedaddress::notAnAddress);
    const unsigned char* bytes = ipv6.s6_addr;

    TypedAddress typed;
    typed.kind = TypedAddress::Kind::Ipv6;
    bool mapped = bytes[10] == 0xFF && bytes[11] == 0xFF;
    for (int i = 0; i < 10; ++i) mapped = mapped && bytes[i] == 0;
    if (mapped && percent == std::string_view::npos) {
        in_addr ipv4{};
        std::memcpy(&ipv4, bytes + 12, 4);
        typed.address = ipv4SocketAddress(ipv4, port);
        return typed;
    }
    unsigned long scope = 0;
    if (percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        if (!isZoneText(zone)) return none(typedaddress::notAnAddress);
        scope = zoneIndex(zone);
        if (scope == 0) return none(typedaddress::noSuchInterface);
    }
    // The prefix is ten bits long, so only the top two bits of the second byte count: fe80 to febf
    // match, fec0 does not.
    const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
    // A zone that was typed but names no interface has already returned above, so a scope of 0
    // here means that no zone was typed.
    if (linkLocal && scope == 0) return none(typedaddress::needsZone);
    typed.address = ipv6SocketAddress(ipv6, scope, port);
    return typed;
}

// The line for a text that is none of the forms: one that looks like an IPv4 address gets
// the line it always got.
const char* whyNone(std::string_view text) {
    bool digit = false;
    for (char c : text) {
        if (isDigit(c)) {
            digit = true;
        } else if (c != '.' && c != ' ' && c != '\t') {
            return typedaddress::notAnAddress;
        }
    }
    return digit ? typedaddress::notIpv4 : typedaddress::notAnAddress;
}

}  // namespace

bool readDottedIpv4(std::string_view text, in_addr& address) {
    unsigned char parts[4] = {};
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        const std::size_t start = at;
        unsigned value = 0;
        // Stops after three digits, so value stays below 1000. In "1234.1.1.1" the 4 is left over
        // and fails the test for a dot.
        while (at < text.size() && isDigit(text[at]) && at - start < 3)
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        const std::size_t length = at - start;
        // A single "0" is a valid part; "00" and "01" are not.
        if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return false;
        parts[part] = static_cast<unsigned char>(value);
    }
    if (at != text.size()) return false;
    std::memcpy(&address, parts, 4);  // network order: the first part first
    return true;
}

TypedAddress readTypedAddress(std::string_view text, unsigned short port) {
    in_addr ipv4{};
    if (readDottedIpv4(text, ipv4)) {
        TypedAddress typed;
        typed.kind = TypedAddress::Kind::Ipv4;
        typed.address = ipv4SocketAddress(ipv4, port);
        return typed;
    }
    if (!text.empty() && text.front() == '[') {
        if (text.size() < 2 || text.back() != ']') return none(typedaddress::notAnAddress);
        return readIpv6(text.substr(1, text.size() - 2), port);
    }
    if (text.find(':') != std::string_view::npos) return readIpv6(text, port);
    if (isName(text)) {
        TypedAddress typed;
        typed.kind = TypedAddress::Kind::Name;
        typed.name = std::string(text);
        return typed;
    }
    return none(whyNone(text));
}
