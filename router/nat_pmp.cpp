#include "router/nat_pmp.h"

#ifdef _WIN32
#include <winsock2.h>
// natpmp.h takes its Windows branch on WIN32, which a strict C++ mode does not define.
#ifndef WIN32
#define WIN32
#endif
// Its declarations are the static library's, not a DLL's.
#ifndef STATICLIB
#define STATICLIB
#endif
#endif
#include <natpmp.h>

#include <algorithm>

#include "router/net.h"

namespace router {

struct NatPmpGateway::Library {
    natpmp_t natpmp{};
    bool open = false;
    ~Library() {
        if (open) closenatpmp(&natpmp);
    }
};

namespace {

enum class Reply { Answered, ServerSaid, Silent };

// Waits within the ask for the answer to the request just sent, the library resending on its
// own schedule. Packets from elsewhere or that the library cannot read are passed over: only
// a well-formed answer of `type`, or the server's refusal, ends the wait early.
Reply awaitReply(natpmp_t& natpmp, int type, natpmpresp_t& response, int& code, const Ask& ask) {
    while (!ask.over()) {
        timeval retry{};
        getnatpmprequesttimeout(&natpmp, &retry);
        const milliseconds untilRetry{retry.tv_sec * 1000 + retry.tv_usec / 1000};
        waitToRead(natpmp.s, ask.atMost(std::max(untilRetry, milliseconds(1))));
        code = readnatpmpresponseorretry(&natpmp, &response);
        if (code == 0) {
            if (response.type == type) return Reply::Answered;
            continue;
        }
        switch (code) {
            case NATPMP_TRYAGAIN:
            case NATPMP_ERR_WRONGPACKETSOURCE: continue;
            case NATPMP_ERR_NOTAUTHORIZED:
            case NATPMP_ERR_NETWORKFAILURE:
            case NATPMP_ERR_OUTOFRESOURCES:
            case NATPMP_ERR_UNSUPPORTEDOPCODE:
            case NATPMP_ERR_UNSUPPORTEDVERSION:
            case NATPMP_ERR_UNDEFINEDERROR: return Reply::ServerSaid;
            default:
                // Nothing listens there (refused), or the library gave up its retries.
                return Reply::Silent;
        }
    }
    return Reply::Silent;
}

}  // namespace

NatPmpGateway::NatPmpGateway(std::unique_ptr<Library> library, Ipv4 outside)
    : library_(std::move(library)), outside_(outside) {}

NatPmpGateway::~NatPmpGateway() = default;

std::optional<Ipv4> NatPmpGateway::defaultGateway() {
    Library library;
    if (initnatpmp(&library.natpmp, 0, 0) != 0) return std::nullopt;
    library.open = true;
    return ntohl(library.natpmp.gateway);
}

std::unique_ptr<NatPmpGateway> NatPmpGateway::find(std::optional<Ipv4> gateway, const Ask& ask) {
    auto library = std::make_unique<Library>();
    if (initnatpmp(&library->natpmp, gateway ? 1 : 0, gateway ? htonl(*gateway) : 0) != 0)
        return nullptr;
    library->open = true;
    if (sendpublicaddressrequest(&library->natpmp) < 0) return nullptr;
    natpmpresp_t response{};
    int code = 0;
    const Reply reply =
        awaitReply(library->natpmp, NATPMP_RESPTYPE_PUBLICADDRESS, response, code, ask);
    // "Network failure": the router has no outside address of its own to map on (miniupnpd
    // says so for a private one). It is there all the same; open() tells.
    if (reply == Reply::ServerSaid && code == NATPMP_ERR_NETWORKFAILURE)
        return std::unique_ptr<NatPmpGateway>(new NatPmpGateway(std::move(library), 0));
    if (reply != Reply::Answered) return nullptr;
    const Ipv4 outside = ntohl(response.pnu.publicaddress.addr.s_addr);
    return std::unique_ptr<NatPmpGateway>(new NatPmpGateway(std::move(library), outside));
}

Answer NatPmpGateway::open(const MappingRequest& request, const Ask& ask) {
    Answer answer;
    answer.outside = outside_;
    if (!isPublicIpv4(outside_)) {
        answer.outcome = Outcome::PrivateOutside;
        return answer;
    }
    natpmp_t& natpmp = library_->natpmp;
    asked_ = true;
    if (sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_TCP, request.port, request.port,
                                  std::uint32_t(request.lease.count())) < 0)
        return answer;
    natpmpresp_t response{};
    int code = 0;
    const Reply reply = awaitReply(natpmp, NATPMP_RESPTYPE_TCPPORTMAPPING, response, code, ask);
    if (reply == Reply::Silent) return answer;
    if (reply == Reply::ServerSaid) {
        answer.outcome = Outcome::Refused;
        return answer;
    }
    port_ = request.port;
    if (response.pnu.newportmapping.privateport != request.port) return answer;
    if (response.pnu.newportmapping.mappedpublicport != request.port) {
        // Another outside port: ours is held by someone else. Ours is given back.
        close(ask);
        answer.outcome = Outcome::Taken;
        return answer;
    }
    // A lifetime of 0 would be a removal, not a grant.
    if (response.pnu.newportmapping.lifetime == 0) {
        answer.outcome = Outcome::Refused;
        return answer;
    }
    answer.outcome = Outcome::Mapped;
    answer.lease = std::chrono::seconds(response.pnu.newportmapping.lifetime);
    return answer;
}

bool NatPmpGateway::close(const Ask& ask) {
    if (port_ == 0) return true;
    natpmp_t& natpmp = library_->natpmp;
    // Lifetime 0 and outside port 0 remove the mapping of this internal port (RFC 6886, 3.4).
    if (sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_TCP, port_, 0, 0) < 0) return false;
    natpmpresp_t response{};
    int code = 0;
    return awaitReply(natpmp, NATPMP_RESPTYPE_TCPPORTMAPPING, response, code, ask) ==
           Reply::Answered;
}

}  // namespace router
