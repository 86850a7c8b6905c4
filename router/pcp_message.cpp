#include "router/pcp_message.h"

namespace router::pcp {
namespace {

constexpr std::uint8_t version = 2;
constexpr std::uint8_t responseBit = 0x80;
constexpr std::uint8_t tcp = 6;
constexpr std::size_t headerBytes = 24;
constexpr std::size_t mapBytes = 36;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, std::uint16_t(value >> 16));
    put16(out, std::uint16_t(value));
}
// An IPv4 address as PCP carries it: IPv4-mapped IPv6, ::ffff:a.b.c.d.
void putAddress(std::vector<std::uint8_t>& out, Ipv4 address) {
    out.insert(out.end(), 10, 0);
    out.push_back(0xFF);
    out.push_back(0xFF);
    put32(out, address);
}
std::uint16_t get16(const std::uint8_t* at) { return std::uint16_t(at[0] << 8 | at[1]); }
std::uint32_t get32(const std::uint8_t* at) {
    return std::uint32_t(get16(at)) << 16 | get16(at + 2);
}
std::optional<Ipv4> mappedAddress(const std::uint8_t* at) {
    for (int i = 0; i < 10; ++i) {
        if (at[i] != 0) return std::nullopt;
    }
    if (at[10] != 0xFF || at[11] != 0xFF) return std::nullopt;
    return get32(at + 12);
}

std::vector<std::uint8_t> header(Opcode opcode, std::uint32_t lifetime, Ipv4 client) {
    std::vector<std::uint8_t> out;
    out.reserve(headerBytes + mapBytes);
    out.push_back(version);
    out.push_back(std::uint8_t(opcode));
    put16(out, 0);
    put32(out, lifetime);
    putAddress(out, client);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodeAnnounce(Ipv4 client) {
    return header(Opcode::Announce, 0, client);
}

std::vector<std::uint8_t> encodeMap(const MapRequest& request) {
    std::vector<std::uint8_t> out = header(Opcode::Map, request.lifetimeSeconds, request.client);
    out.insert(out.end(), request.nonce.begin(), request.nonce.end());
    out.push_back(tcp);
    out.insert(out.end(), 3, 0);
    put16(out, request.internalPort);
    put16(out, request.suggestedPort);
    putAddress(out, 0);  // any outside address
    return out;
}

std::optional<Response> decodeResponse(const std::uint8_t* bytes, std::size_t size, Opcode opcode,
                                       const MapRequest* request) {
    // A NAT-PMP server answers a version it does not know with its own 8 bytes or more:
    // version 0, the opcode with the R bit, result 1 in two bytes.
    if (size >= 4 && bytes[0] == 0 && (bytes[1] & responseBit) != 0 && get16(bytes + 2) == 1) {
        Response old;
        old.opcode = opcode;
        old.result = unsupportedVersion;
        return old;
    }
    if (size < headerBytes || size > maxMessageBytes || size % 4 != 0) return std::nullopt;
    if (bytes[0] != version || bytes[1] != (responseBit | std::uint8_t(opcode)))
        return std::nullopt;
    Response response;
    response.opcode = opcode;
    response.result = bytes[3];
    response.lifetimeSeconds = get32(bytes + 4);
    if (opcode != Opcode::Map || response.result != success) {
        // An error to a MAP still names the request; a success must carry the mapping.
        if (opcode == Opcode::Map && size < headerBytes + mapBytes && response.result == success)
            return std::nullopt;
        if (opcode == Opcode::Map && request != nullptr && size >= headerBytes + mapBytes) {
            for (std::size_t i = 0; i < request->nonce.size(); ++i) {
                if (bytes[headerBytes + i] != request->nonce[i]) return std::nullopt;
            }
        }
        return response;
    }
    if (size < headerBytes + mapBytes || request == nullptr) return std::nullopt;
    const std::uint8_t* map = bytes + headerBytes;
    for (std::size_t i = 0; i < request->nonce.size(); ++i) {
        if (map[i] != request->nonce[i]) return std::nullopt;
    }
    if (map[12] != tcp || get16(map + 16) != request->internalPort) return std::nullopt;
    response.externalPort = get16(map + 18);
    response.externalAddress = mappedAddress(map + 20);
    return response;
}

}  // namespace router::pcp
