// PCP (RFC 6887) messages for one IPv4 TCP mapping: the requests encoded, the responses
// checked byte by byte. Nothing in a response is taken unless it is well formed and answers
// the request that was sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "router/ipv4.h"

namespace router::pcp {

constexpr std::uint16_t serverPort = 5351;
// A PCP message is at most 1100 bytes; anything longer is no PCP response.
constexpr std::size_t maxMessageBytes = 1100;

enum class Opcode : std::uint8_t { Announce = 0, Map = 1 };

// Result codes (RFC 6887, 7.4).
enum Result : std::uint8_t {
    success = 0,
    unsupportedVersion = 1,
    notAuthorized = 2,
    malformedRequest = 3,
    unsupportedOpcode = 4,
    unsupportedOption = 5,
    malformedOption = 6,
    networkFailure = 7,
    noResources = 8,
    unsupportedProtocol = 9,
    userExceededQuota = 10,
    cannotProvideExternal = 11,
    addressMismatch = 12,
    excessiveRemotePeers = 13,
};

using Nonce = std::array<std::uint8_t, 12>;

struct MapRequest {
    Ipv4 client = 0;  // this machine's address as the router sees it
    Nonce nonce{};
    std::uint16_t internalPort = 0;
    std::uint16_t suggestedPort = 0;    // 0: any
    std::uint32_t lifetimeSeconds = 0;  // 0 deletes the mapping of this nonce
};

// 24 bytes: the header alone, asking whether a PCP server is there.
std::vector<std::uint8_t> encodeAnnounce(Ipv4 client);
// 60 bytes: a MAP of TCP internalPort, any outside address.
std::vector<std::uint8_t> encodeMap(const MapRequest& request);

struct Response {
    Opcode opcode = Opcode::Announce;
    std::uint8_t result = 0;
    std::uint32_t lifetimeSeconds = 0;
    // MAP only: the mapping granted.
    std::uint16_t externalPort = 0;
    std::optional<Ipv4> externalAddress;  // nullopt for an IPv6 one
};

// A response to `opcode` (and for MAP to the request, same nonce, protocol and internal
// port). nullopt for anything else: another version, the R bit off, a length that is no
// multiple of 4, shorter than its opcode needs or longer than maxMessageBytes.
// A version-0 answer (NAT-PMP's) with result 1 is read as unsupportedVersion.
std::optional<Response> decodeResponse(const std::uint8_t* bytes, std::size_t size, Opcode opcode,
                                       const MapRequest* request = nullptr);

}  // namespace router::pcp
