// Finding a UPnP Internet Gateway Device: an SSDP search, its answers read as outside input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "router/http.h"
#include "router/net.h"

namespace router {

// Where the search goes: SSDP's multicast group, or (in tests) a responder's own address.
constexpr Endpoint ssdpGroup{0xEFFFFFFA, 1900};  // 239.255.255.250

// The M-SEARCH request for `searchTarget`, answers asked within `waitSeconds` (1..5).
std::string ssdpSearch(std::string_view searchTarget, int waitSeconds);

// The description's URL in an answer to an IGD search that came from `sender`: nullopt unless
// it is an HTTP 200 answer whose ST names an Internet gateway device or its WAN connection
// service and whose LOCATION is an http URL on `sender` itself (an answer pointing at another
// machine is no router's).
std::optional<HttpUrl> gatewayDescriptionIn(std::string_view answer, Ipv4 sender);

}  // namespace router
