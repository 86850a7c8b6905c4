// Just enough HTTP for a router's description and its SOAP control: one request on a fresh
// connection, the whole answer read within the ask and at most maxHttpBytes of it (headers
// and body together). Hosts are IPv4 digits only: a router names no other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "router/ask.h"
#include "router/net.h"

namespace router {

constexpr std::size_t maxHttpBytes = 64 * 1024;

struct HttpUrl {
    Endpoint at;       // port 80 when the URL names none
    std::string path;  // from the first '/', "/" when the URL has none
};

// "http://a.b.c.d[:port][/path]"; nullopt for any other scheme, a host that is no IPv4 in
// digits, a port outside 1..65535, or characters that could break a request line (controls,
// spaces).
std::optional<HttpUrl> parseHttpUrl(std::string_view text);

struct HttpResponse {
    int status = 0;
    std::string body;
};

// A whole response as read off the wire: the status line, headers, and the body as
// Content-Length or chunked transfer says, else all that follows. nullopt when malformed,
// cut short of what it announced, or larger than maxHttpBytes.
std::optional<HttpResponse> parseHttpResponse(std::string_view raw);

// Sends `request` (a whole HTTP/1.0 request) to `url.at` and reads the answer until the
// server closes, the announced length is in, or the ask is over. `local` gets the address this
// machine spoke from. nullopt on any failure.
std::optional<HttpResponse> httpExchange(const HttpUrl& url, std::string_view request,
                                         const Ask& ask, Ipv4* local = nullptr);

}  // namespace router
