// PCP (RFC 6887) on the gateway, by our own encoder (router/pcp_message.h): an ANNOUNCE to
// find the server, a MAP to open the port, the same MAP with lifetime 0 to remove it.
#pragma once

#include <memory>

#include "router/gateway.h"
#include "router/net.h"
#include "router/pcp_message.h"

namespace router {

class PcpGateway final : public Gateway {
public:
    // An ANNOUNCE to `server`, resent on RFC 6887's schedule within the ask; nullptr unless a
    // PCP server answered it.
    static std::unique_ptr<PcpGateway> find(Endpoint server, const Ask& ask);

    Protocol protocol() const override { return Protocol::Pcp; }
    // A mapping on another outside port, or on an outside address that is private, is
    // removed at once: Taken, or PrivateOutside with that address.
    Answer open(const MappingRequest& request, const Ask& ask) override;
    bool close(const Ask& ask) override;

private:
    PcpGateway(Socket socket, Ipv4 client);
    // Sends `request` and waits for its answer, resending as the RFC says.
    std::optional<pcp::Response> exchange(const std::vector<std::uint8_t>& request,
                                          pcp::Opcode opcode, const pcp::MapRequest* map,
                                          const Ask& ask);
    Socket socket_;
    pcp::MapRequest mapping_;
};

}  // namespace router
