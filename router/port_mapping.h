// Opening a TCP port on the router, in the background: a thread of its own asks by UPnP IGD,
// NAT-PMP and PCP at once, maps the port by the first router that answers (UPnP on a tie),
// renews the lease before it lapses, and removes the mapping when told to or when the owner
// goes. The asking is bounded by attemptLimit; a router's answers never make it wait longer,
// nor take more memory than a few small buffers.
//
//   time  0      the SSDP search goes out, NAT-PMP's address request and a PCP ANNOUNCE too
//         ms     a NAT-PMP or PCP gateway answers: the port is mapped through it
//         ~1 s   an IGD answers the search: its description, then the mapping by SOAP
//         ~2.5 s nothing answered: NoRouter
//         lease/2, again and again: renewed, until close()
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "router/gateway.h"
#include "router/net.h"

namespace router {

struct Settings {
    MappingRequest request;
    // The whole asking, from the start to the line saying what came of it.
    milliseconds attemptLimit{10000};
    // How long the SSDP search, and NAT-PMP's and PCP's first question, wait for an answer.
    milliseconds searchWindow{2500};
    // How long the mapping's removal may take at the end.
    milliseconds removeLimit{2000};
    // Where to ask: SSDP's group and the default gateway, or (in tests) responders' addresses.
    Endpoint ssdp{0xEFFFFFFA, 1900};
    std::optional<Ipv4> gateway;
    std::uint16_t gatewayPort = 5351;  // PCP's; libnatpmp asks NAT-PMP on 5351 always
    bool upnp = true;
    bool natPmp = true;
    bool pcp = true;
};

struct Report {
    Outcome outcome = Outcome::Asking;
    Protocol protocol = Protocol::None;
    Ipv4 outside = 0;               // the router's outside address, when it told it
    std::chrono::seconds lease{0};  // granted; 0 for a mapping that lasts until removed
    int renewals = 0;
    int changes = 0;       // grows with every change of the above, for a screen to redraw on
    bool removed = false;  // the mapping was removed (or none was ever made) and the thread ended
};

class PortMapping {
public:
    explicit PortMapping(const Settings& settings);
    // Closes within removeLimit.
    ~PortMapping();
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;

    Report report() const;
    // Ends the asking or the renewing and removes the mapping, waiting at most `bound` for
    // it; true when it was done in time (the thread is left to finish otherwise). Later calls
    // only wait.
    bool close(milliseconds bound);
    // The same, not waiting.
    void closeSoon();

    struct Shared;  // the thread's and the owner's

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace router
