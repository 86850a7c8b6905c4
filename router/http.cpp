#include "router/http.h"

#include <cctype>
#include <cstdlib>

namespace router {
namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A decimal or hexadecimal count of at most `maxDigits` digits; nullopt otherwise.
std::optional<std::size_t> countOf(std::string_view digits, int base, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    std::size_t value = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * std::size_t(base) + std::size_t(digit);
    }
    return value;
}

// The body of a chunked transfer; nullopt when a chunk is malformed or the last one missing.
std::optional<std::string> unchunked(std::string_view rest) {
    std::string body;
    for (;;) {
        const std::size_t lineEnd = rest.find("\r\n");
        if (lineEnd == std::string_view::npos) return std::nullopt;
        std::string_view sizeText = rest.substr(0, lineEnd);
        sizeText = trimmed(sizeText.substr(0, sizeText.find(';')));
        const auto size = countOf(sizeText, 16, 8);
        if (!size) return std::nullopt;
        rest.remove_prefix(lineEnd + 2);
        if (*size == 0) return body;
        if (*size > rest.size() || rest.size() - *size < 2) return std::nullopt;
        body.append(rest.substr(0, *size));
        if (rest.substr(*size, 2) != "\r\n") return std::nullopt;
        rest.remove_prefix(*size + 2);
    }
}

}  // namespace

std::optional<HttpUrl> parseHttpUrl(std::string_view text) {
    constexpr std::string_view scheme = "http://";
    if (text.size() > 512 || !sameLetters(text.substr(0, scheme.size()), scheme))
        return std::nullopt;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
    }
    text.remove_prefix(scheme.size());
    const std::size_t slash = text.find('/');
    const std::string_view authority = text.substr(0, slash);
    HttpUrl url;
    url.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
    const std::size_t colon = authority.find(':');
    const auto host = parseIpv4(authority.substr(0, colon));
    if (!host) return std::nullopt;
    url.at.address = *host;
    url.at.port = 80;
    if (colon != std::string_view::npos) {
        const auto port = countOf(authority.substr(colon + 1), 10, 5);
        if (!port || *port == 0 || *port > 65535) return std::nullopt;
        url.at.port = static_cast<std::uint16_t>(*port);
    }
    return url;
}

namespace {

// As parseHttpResponse; `complete` tells whether the body's end was announced (a length or
// the last chunk) and is in, so that no more need be read.
std::optional<HttpResponse> parseResponse(std::string_view raw, bool& complete) {
    complete = false;
    if (raw.size() > maxHttpBytes) return std::nullopt;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) return std::nullopt;
    std::string_view head = raw.substr(0, headEnd + 2);
    const std::string_view rest = raw.substr(headEnd + 4);

    // "HTTP/1.x 200 OK"
    const std::size_t firstEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, firstEnd);
    if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." || statusLine[8] != ' ')
        return std::nullopt;
    const auto status = countOf(statusLine.substr(9, 3), 10, 3);
    if (!status || *status < 100) return std::nullopt;
    head.remove_prefix(firstEnd + 2);

    std::optional<std::size_t> length;
    bool chunked = false;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameLetters(name, "Content-Length")) {
            length = countOf(value, 10, 9);
            if (!length) return std::nullopt;
        } else if (sameLetters(name, "Transfer-Encoding")) {
            chunked = sameLetters(value, "chunked");
        }
    }

    HttpResponse response;
    response.status = int(*status);
    if (chunked) {
        auto body = unchunked(rest);
        if (!body) return std::nullopt;
        response.body = std::move(*body);
        complete = true;
    } else if (length) {
        if (rest.size() < *length) return std::nullopt;
        response.body = std::string(rest.substr(0, *length));
        complete = true;
    } else {
        response.body = std::string(rest);
    }
    return response;
}

}  // namespace

std::optional<HttpResponse> parseHttpResponse(std::string_view raw) {
    bool complete = false;
    return parseResponse(raw, complete);
}

std::optional<HttpResponse> httpExchange(const HttpUrl& url, std::string_view request,
                                         const Ask& ask, Ipv4* local) {
    auto connection = Socket::tcpTo(url.at, ask);
    if (!connection) return std::nullopt;
    if (local != nullptr) *local = connection->localAddress();
    if (!connection->sendAll(request.data(), request.size(), ask)) return std::nullopt;
    std::string raw;
    char chunk[4096];
    for (;;) {
        const long got = connection->receive(chunk, sizeof chunk, ask);
        if (got < 0) break;
        if (got == 0) return parseHttpResponse(raw);
        raw.append(chunk, std::size_t(got));
        if (raw.size() > maxHttpBytes) return std::nullopt;
        // Done once the announced end is in: a server that keeps the connection open after
        // it need not be waited for.
        bool complete = false;
        auto whole = parseResponse(raw, complete);
        if (whole && complete) return whole;
    }
    return std::nullopt;
}

}  // namespace router
