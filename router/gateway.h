// What asking a router can come to, and what each protocol's router does once found.
#pragma once

#include <chrono>
#include <cstdint>

#include "router/ask.h"
#include "router/ipv4.h"

namespace router {

enum class Outcome {
    Asking,          // no answer yet
    Mapped,          // the port is open on the router's outside address
    PrivateOutside,  // the router's own outside address is private: another NAT is beyond it
    NoRouter,        // nothing answered
    Taken,           // the router holds the port for another machine (left as it is)
    Refused,         // the router answered but would not open the port
};

enum class Protocol { None, UpnpIgd, NatPmp, Pcp };

const char* protocolName(Protocol protocol);

// The TCP port to open, the same outside as on this machine, and the lease asked for.
struct MappingRequest {
    std::uint16_t port = 0;
    std::chrono::seconds lease{600};
};

struct Answer {
    Outcome outcome = Outcome::NoRouter;
    Ipv4 outside = 0;  // the router's outside address, when it told it (digits-checked)
    // What the router granted: 0 for a mapping that lasts until removed.
    std::chrono::seconds lease{0};
};

// A router that answered one protocol. open() maps the request's port (or renews the
// mapping it made); close() removes it. Both keep to the ask.
class Gateway {
public:
    virtual ~Gateway() = default;
    virtual Protocol protocol() const = 0;
    virtual Answer open(const MappingRequest& request, const Ask& ask) = 0;
    virtual bool close(const Ask& ask) = 0;
    // True once a mapping request went out, answered or not: the router may hold one now.
    bool mayHoldMapping() const { return asked_; }

protected:
    bool asked_ = false;
};

}  // namespace router
