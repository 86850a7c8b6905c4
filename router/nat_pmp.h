// NAT-PMP (RFC 6886) through libnatpmp, on the default gateway (or one named, in tests): the
// library's retries kept within the ask.
#pragma once

#include <memory>
#include <optional>

#include "router/gateway.h"

namespace router {

class NatPmpGateway final : public Gateway {
public:
    // Asks `gateway` (nullopt: the default gateway) for its outside address; nullptr when no
    // NAT-PMP answer came within the ask.
    static std::unique_ptr<NatPmpGateway> find(std::optional<Ipv4> gateway, const Ask& ask);
    ~NatPmpGateway() override;
    // The default gateway, as libnatpmp finds it; nullopt when there is none.
    static std::optional<Ipv4> defaultGateway();

    Protocol protocol() const override { return Protocol::NatPmp; }
    // A private outside address is the answer, with nothing mapped. A mapping granted on
    // another outside port than the one asked is given back: Taken.
    Answer open(const MappingRequest& request, const Ask& ask) override;
    bool close(const Ask& ask) override;

private:
    struct Library;
    explicit NatPmpGateway(std::unique_ptr<Library> library, Ipv4 outside);
    std::unique_ptr<Library> library_;
    Ipv4 outside_;
    std::uint16_t port_ = 0;
};

}  // namespace router
