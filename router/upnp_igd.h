// UPnP IGD: the router found by an SSDP search, its description and SOAP answers read by
// miniupnpc's parsers, over our own bounded HTTP (router/http.h), so that no answer can make
// the asking wait or grow past its bounds.
#pragma once

#include <memory>
#include <string>

#include "router/gateway.h"
#include "router/http.h"
#include "router/net.h"

namespace router {

class UpnpGateway final : public Gateway {
public:
    // Searches at `ssdp` until the ask is over; for each answer (at most a few) fetches the
    // description its LOCATION names and takes the first device with a WAN connection service
    // on the same router. nullptr when none did.
    static std::unique_ptr<UpnpGateway> find(Endpoint ssdp, const Ask& ask);

    Protocol protocol() const override { return Protocol::UpnpIgd; }
    // Reads the outside address (a private one is the answer, with nothing mapped), looks up
    // the port (held for another machine: Taken, untouched), then adds the mapping with the
    // lease asked; a router that grants only permanent mappings gets one.
    Answer open(const MappingRequest& request, const Ask& ask) override;
    bool close(const Ask& ask) override;

private:
    UpnpGateway(HttpUrl control, std::string service, Ipv4 local)
        : control_(std::move(control)), service_(std::move(service)), local_(local) {}

    HttpUrl control_;
    std::string service_;  // "urn:schemas-upnp-org:service:WANIPConnection:1" or the like
    Ipv4 local_;           // this machine's address as the router sees it
    std::uint16_t port_ = 0;
};

// For tests: the SOAP request for `action` with its arguments, as sent.
std::string soapRequest(const HttpUrl& control, const std::string& service,
                        const std::string& action,
                        std::initializer_list<std::pair<const char*, std::string>> arguments);

}  // namespace router
