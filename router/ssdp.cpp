#include "router/ssdp.h"

#include <cctype>

namespace router {
namespace {

bool startsWithLetters(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    }
    return true;
}

std::string_view valueAfter(std::string_view line, std::size_t nameLength) {
    std::string_view value = line.substr(nameLength);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    return value;
}

bool namesGateway(std::string_view searchTarget) {
    for (const std::string_view kind : {"urn:schemas-upnp-org:device:InternetGatewayDevice:",
                                        "urn:schemas-upnp-org:service:WANIPConnection:",
                                        "urn:schemas-upnp-org:service:WANPPPConnection:"}) {
        if (searchTarget.substr(0, kind.size()) == kind && searchTarget.size() == kind.size() + 1 &&
            searchTarget.back() >= '1' && searchTarget.back() <= '9')
            return true;
    }
    return false;
}

}  // namespace

std::string ssdpSearch(std::string_view searchTarget, int waitSeconds) {
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " +
           std::to_string(waitSeconds) + "\r\nST: " + std::string(searchTarget) + "\r\n\r\n";
}

std::optional<HttpUrl> gatewayDescriptionIn(std::string_view answer, Ipv4 sender) {
    if (!startsWithLetters(answer, "HTTP/1.1 200") && !startsWithLetters(answer, "HTTP/1.0 200"))
        return std::nullopt;
    std::optional<std::string_view> location;
    bool gateway = false;
    while (!answer.empty()) {
        const std::size_t end = answer.find('\n');
        const std::string_view line = answer.substr(0, end);
        answer.remove_prefix(end == std::string_view::npos ? answer.size() : end + 1);
        if (startsWithLetters(line, "LOCATION:")) {
            if (location) return std::nullopt;  // two places: trust neither
            location = valueAfter(line, 9);
        } else if (startsWithLetters(line, "ST:")) {
            gateway = namesGateway(valueAfter(line, 3));
        }
    }
    if (!gateway || !location) return std::nullopt;
    auto url = parseHttpUrl(*location);
    if (!url || url->at.address != sender) return std::nullopt;
    return url;
}

}  // namespace router
