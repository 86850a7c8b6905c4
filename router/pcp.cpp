#include "router/pcp.h"

#include <random>

namespace router {
namespace {

// RFC 6887 8.1.1 resends after about 3 s, doubling; a home router answers within
// milliseconds, so the first resends come sooner here, and the ask bounds them all.
constexpr milliseconds firstResend{250};

pcp::Nonce freshNonce() {
    std::random_device random;
    pcp::Nonce nonce;
    for (auto& byte : nonce) byte = std::uint8_t(random());
    return nonce;
}

}  // namespace

PcpGateway::PcpGateway(Socket socket, Ipv4 client) : socket_(std::move(socket)) {
    mapping_.client = client;
    mapping_.nonce = freshNonce();
}

std::optional<pcp::Response> PcpGateway::exchange(const std::vector<std::uint8_t>& request,
                                                  pcp::Opcode opcode, const pcp::MapRequest* map,
                                                  const Ask& ask) {
    milliseconds resend = firstResend;
    while (!ask.over()) {
        if (!socket_.sendAll(request.data(), request.size(), ask)) return std::nullopt;
        const Ask wait = ask.atMost(resend);
        resend *= 2;
        while (!wait.over()) {
            std::uint8_t answer[pcp::maxMessageBytes + 4];
            const long got = socket_.receive(answer, sizeof answer, wait);
            if (got == Socket::failed) return std::nullopt;  // nothing listens there
            if (got <= 0) continue;
            if (auto response = pcp::decodeResponse(answer, std::size_t(got), opcode, map))
                return response;
        }
    }
    return std::nullopt;
}

std::unique_ptr<PcpGateway> PcpGateway::find(Endpoint server, const Ask& ask) {
    auto socket = Socket::udpTo(server);
    if (!socket) return nullptr;
    const Ipv4 client = socket->localAddress();
    std::unique_ptr<PcpGateway> gateway(new PcpGateway(std::move(*socket), client));
    const auto answer =
        gateway->exchange(pcp::encodeAnnounce(client), pcp::Opcode::Announce, nullptr, ask);
    // A NAT-PMP server answers that it does not know version 2: no PCP there.
    if (!answer || answer->result == pcp::unsupportedVersion) return nullptr;
    return gateway;
}

Answer PcpGateway::open(const MappingRequest& request, const Ask& ask) {
    Answer answer;
    mapping_.internalPort = request.port;
    mapping_.suggestedPort = request.port;
    mapping_.lifetimeSeconds = std::uint32_t(request.lease.count());
    asked_ = true;
    const auto response = exchange(pcp::encodeMap(mapping_), pcp::Opcode::Map, &mapping_, ask);
    if (!response) return answer;
    if (response->result != pcp::success) {
        // No outside address to map on (miniupnpd's answer for a private one), the port not
        // to be had, or a plain no.
        answer.outcome = response->result == pcp::networkFailure          ? Outcome::PrivateOutside
                         : response->result == pcp::cannotProvideExternal ? Outcome::Taken
                                                                          : Outcome::Refused;
        return answer;
    }
    answer.outside = response->externalAddress.value_or(0);
    if (response->externalPort != request.port || response->lifetimeSeconds == 0 ||
        !isPublicIpv4(answer.outside)) {
        close(ask);
        answer.outcome = response->externalPort != request.port ? Outcome::Taken
                         : isPublicIpv4(answer.outside)         ? Outcome::Refused
                                                                : Outcome::PrivateOutside;
        return answer;
    }
    answer.outcome = Outcome::Mapped;
    answer.lease = std::chrono::seconds(response->lifetimeSeconds);
    return answer;
}

bool PcpGateway::close(const Ask& ask) {
    if (mapping_.internalPort == 0) return true;
    pcp::MapRequest removal = mapping_;
    removal.lifetimeSeconds = 0;
    removal.suggestedPort = 0;
    const auto response = exchange(pcp::encodeMap(removal), pcp::Opcode::Map, &removal, ask);
    return response && response->result == pcp::success;
}

}  // namespace router
