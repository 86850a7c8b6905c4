/*
 * Finds a router over UPnP and asks it to forward a TCP port. find() sends the SSDP search, picks
 * out usable answers and passes each new description URL to describedAt(), whose control URL,
 * service type and local address become the gateway's fixed state. open() and close() then talk to
 * that control URL through call(), which wraps soapRequest() and one HTTP exchange and turns the
 * answer into a SoapAnswer. open() records the port it asks for, and close() deletes the mapping
 * of that port.
 */
#include "router/upnp_igd.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpreplyparse.h>

#include <cstring>
#include <optional>
#include <vector>

#include "router/ssdp.h"

namespace router {
namespace {

// An SSDP search is answered within its MX seconds; a description or SOAP call within this.
constexpr milliseconds callLimit{2000};
// Answers whose description is fetched before the search gives up: a network full of
// devices that answer (or a responder answering many times) costs at most this many fetches.
constexpr int maxDescriptionsTried = 4;

// Only these service types are written into requests: the text comes from the router.
bool isWanConnectionService(const char* type) {
    // The type must be one of these prefixes plus a single digit 1 to 9, so "...WANIPConnection:1"
    // passes while ":0", ":10" and a bare prefix do not. An exact match leaves no room for quotes
    // or line breaks, which matters because the text later goes unescaped into an XML attribute
    // and the SOAPAction header.
    for (const char* kind : {"urn:schemas-upnp-org:service:WANIPConnection:",
                             "urn:schemas-upnp-org:service:WANPPPConnection:"}) {
        const std::size_t length = std::strlen(kind);
        if (std::strncmp(type, kind, length) == 0 && std::strlen(type) == length + 1 &&
            type[length] >= '1' && type[length] <= '9')
            return true;
    }
    return false;
}

// The port is written even when it is 80. find() also builds its duplicate key from this text.
std::string hostHeader(const Endpoint& at) {
    return formatIpv4(at.address) + ":" + std::to_string(at.port);
}

// The values of a SOAP answer, looked up by name; the answer is miniupnpc's to parse.
class SoapValues {
public:
    explicit SoapValues(const std::string& body) {
        ParseNameValue(body.data(), int(body.size()), &data_);
    }
    // The parser's list is allocated by ParseNameValue and freed here, which is why copying is
    // deleted: two copies would free the same list.
    ~SoapValues() { ClearNameValueList(&data_); }
    SoapValues(const SoapValues&) = delete;
    SoapValues& operator=(const SoapValues&) = delete;
    std::string operator[](const char* name) {
        const char* value = GetValueFromNameValueList(&data_, name);
        // A missing name and an empty value both come back as "", so callers cannot tell them
        // apart.
        return value != nullptr ? std::string(value) : std::string();
    }

private:
    NameValueParserData data_{};
};

// With no HTTP answer, error keeps its 0, so error == 0 means success only once answered is known
// to be true.
struct SoapAnswer {
    bool answered = false;  // an HTTP answer came
    int error = 0;          // the UPnP error code, 0 for success
    std::string body;
};

SoapAnswer call(const HttpUrl& control, const std::string& service, const std::string& action,
                std::initializer_list<std::pair<const char*, std::string>> arguments,
                const Ask& ask) {
    SoapAnswer answer;
    const auto response =
        httpExchange(control, soapRequest(control, service, action, arguments), ask);
    if (!response) return answer;
    answer.answered = true;
    answer.body = response->body;
    if (response->status == 200) return answer;
    // Any status but 200 ends with a nonzero error. A body with errorCode 725 gives 725; a missing
    // code, one longer than four characters, or one that atoi reads as 0 gives -1. The length
    // limit also keeps atoi within int's range.
    SoapValues values(response->body);
    const std::string code = values["errorCode"];
    answer.error = code.empty() || code.size() > 4 ? -1 : std::atoi(code.c_str());
    if (answer.error == 0) answer.error = -1;
    return answer;
}

struct Described {
    HttpUrl control;
    std::string service;
    // Filled in by the description fetch; open() later names it as the mapping's internal client.
    Ipv4 local = 0;
};

// The device in the description at `url`, when it has a WAN connection on the router itself.
std::optional<Described> describedAt(const HttpUrl& url, const Ask& ask) {
    const std::string request = "GET " + url.path + " HTTP/1.0\r\nHost: " + hostHeader(url.at) +
                                "\r\nConnection: close\r\n\r\n";
    Ipv4 local = 0;
    const auto response = httpExchange(url, request, ask.atMost(callLimit), &local);
    if (!response || response->status != 200 || response->body.empty()) return std::nullopt;

    IGDdatas data{};
    parserootdesc(response->body.data(), int(response->body.size()), &data);
    // The first matching slot wins. It is copied into data.first below because GetUPNPUrls builds
    // controlURL from that slot, while the match may sit in data.second.
    IGDdatas_service* service = nullptr;
    for (IGDdatas_service* candidate : {&data.first, &data.second}) {
        if (service == nullptr && isWanConnectionService(candidate->servicetype))
            service = candidate;
    }
    if (service == nullptr) return std::nullopt;
    // miniupnpc joins the control URL to the base (URLBase, else the description's own URL).
    data.first = *service;
    const std::string descriptionUrl = "http://" + hostHeader(url.at) + url.path;
    UPNPUrls urls{};
    GetUPNPUrls(&urls, &data, descriptionUrl.c_str(), 0);
    std::optional<HttpUrl> control;
    // Parsed before FreeUPNPUrls releases the string it reads.
    if (urls.controlURL != nullptr) control = parseHttpUrl(urls.controlURL);
    FreeUPNPUrls(&urls);
    // Control on another machine than the one that answered: not this router's.
    if (!control || control->at.address != url.at.address) return std::nullopt;
    return Described{std::move(*control), service->servicetype, local};
}

}  // namespace

std::string soapRequest(const HttpUrl& control, const std::string& service,
                        const std::string& action,
                        std::initializer_list<std::pair<const char*, std::string>> arguments) {
    std::string body =
        "<?xml version=\"1.0\"?>\r\n"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
        action + " xmlns:u=\"" + service + "\">";
    // Names and values are written as they stand, so they must hold no XML markup; open() and
    // close() pass only fixed words, numbers and addresses. An empty NewRemoteHost becomes an
    // empty element, which in UPnP means any remote host.
    for (const auto& [name, value] : arguments)
        body += std::string("<") + name + ">" + value + "</" + name + ">";
    body += "</u:" + action + "></s:Body></s:Envelope>\r\n";
    // The body is finished first because Content-Length counts its bytes.
    return "POST " + control.path + " HTTP/1.0\r\nHost: " + hostHeader(control.at) +
           "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nSOAPAction: \"" + service + "#" + action +
           "\"\r\nConnection: close\r\n\r\n" + body;
}

std::unique_ptr<UpnpGateway> UpnpGateway::find(Endpoint ssdp, const Ask& ask) {
    auto search = Socket::udpTo(ssdp);
    if (!search) return nullptr;
    const int waitSeconds = 1;
    auto send = [&] {
        for (const char* target : {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                   "urn:schemas-upnp-org:service:WANIPConnection:1"}) {
            const std::string request = ssdpSearch(target, waitSeconds);
            search->sendTo(request.data(), request.size(), ssdp);
        }
    };
    send();
    // Datagrams get lost: the search goes once more if nothing came by then.
    const Clock::time_point again = Clock::now() + milliseconds(600);
    bool sentAgain = false;
    std::vector<std::string> tried;
    // Only distinct, acceptable locations count towards the limit; rejected and repeated answers
    // do not.
    while (!ask.over() && int(tried.size()) < maxDescriptionsTried) {
        char answer[1500];
        Endpoint from;
        // Until the second search is sent, a wait ends by `again` at the latest, so a quiet
        // network cannot use up the whole ask before the resend. Afterwards the full ask applies.
        const Ask slice =
            sentAgain ? ask
                      : ask.atMost(std::chrono::duration_cast<milliseconds>(again - Clock::now()));
        const long got = search->receive(answer, sizeof answer, slice, &from);
        // Refused (a unicast search where nothing listens): nobody there.
        if (got == Socket::failed) return nullptr;
        if (got <= 0) {
            // The remaining time is rounded down to whole milliseconds, so a wait may end just
            // before `again`; the loop then simply goes round once more.
            if (!sentAgain && Clock::now() >= again) {
                send();
                sentAgain = true;
            }
            continue;
        }
        const auto location =
            gatewayDescriptionIn(std::string_view(answer, std::size_t(got)), from.address);
        if (!location) continue;
        // One router may answer both targets and both rounds with the same URL. The key is stored
        // before the fetch, so a description that failed is not fetched again either.
        const std::string key = hostHeader(location->at) + location->path;
        bool seen = false;
        for (const std::string& before : tried) seen = seen || before == key;
        if (seen) continue;
        tried.push_back(key);
        if (auto found = describedAt(*location, ask)) {
            // The constructor is private, so std::make_unique could not call it.
            return std::unique_ptr<UpnpGateway>(new UpnpGateway(
                std::move(found->control), std::move(found->service), found->local));
        }
    }
    return nullptr;
}

Answer UpnpGateway::open(const MappingRequest& request, const Ask& ask) {
    Answer answer;
    // Each of the up to four calls made here gets its own callLimit within the ask.
    const SoapAnswer external =
        call(control_, service_, "GetExternalIPAddress", {}, ask.atMost(callLimit));
    if (!external.answered) return answer;  // NoRouter: it went silent
    if (external.error != 0) {
        answer.outcome = Outcome::Refused;
        return answer;
    }
    {
        SoapValues values(external.body);
        const auto outside = parseIpv4(values["NewExternalIPAddress"]);
        // No address, or one the internet cannot reach: another NAT stands beyond this router.
        if (!outside || !isPublicIpv4(*outside)) {
            answer.outcome = Outcome::PrivateOutside;
            answer.outside = outside.value_or(0);
            return answer;
        }
        answer.outside = *outside;
    }

    const std::string port = std::to_string(request.port);
    const std::string local = formatIpv4(local_);
    const SoapAnswer existing =
        call(control_, service_, "GetSpecificPortMappingEntry",
             {{"NewRemoteHost", ""}, {"NewExternalPort", port}, {"NewProtocol", "TCP"}},
             ask.atMost(callLimit));
    if (existing.answered && existing.error == 0) {
        SoapValues values(existing.body);
        if (values["NewInternalClient"] != local || values["NewInternalPort"] != port) {
            answer.outcome = Outcome::Taken;
            return answer;
        }
    }

    auto add = [&](std::chrono::seconds lease) {
        // Noted before the call, because the router may make the mapping even when its answer is
        // lost, and close() sends nothing while port_ is 0.
        asked_ = true;
        port_ = request.port;
        return call(control_, service_, "AddPortMapping",
                    {{"NewRemoteHost", ""},
                     {"NewExternalPort", port},
                     {"NewProtocol", "TCP"},
                     {"NewInternalPort", port},
                     {"NewInternalClient", local},
                     {"NewEnabled", "1"},
                     {"NewPortMappingDescription", "Quillo"},
                     {"NewLeaseDuration", std::to_string(lease.count())}},
                    ask.atMost(callLimit));
    };
    std::chrono::seconds lease = request.lease;
    SoapAnswer added = add(lease);
    constexpr int onlyPermanentLeases = 725;
    if (added.error == onlyPermanentLeases) {
        // A lease of 0 asks for a permanent mapping: 3600 refused with 725 is sent again as "0",
        // and answer.lease then reports 0.
        lease = std::chrono::seconds(0);
        added = add(lease);
    }
    // Must be tested before error, which is also 0 when no answer came.
    if (!added.answered) {
        answer.outcome = Outcome::NoRouter;
    } else if (added.error == 0) {
        answer.outcome = Outcome::Mapped;
        answer.lease = lease;
    } else {
        // 718 ConflictInMappingEntry (and 724/729 conflicts): the port is another's.
        const bool conflict = added.error == 718 || added.error == 724 || added.error == 729;
        answer.outcome = conflict ? Outcome::Taken : Outcome::Refused;
    }
    return answer;
}

bool UpnpGateway::close(const Ask& ask) {
    // No add was ever sent, so there is nothing to delete and no request is made.
    if (port_ == 0) return true;
    const SoapAnswer deleted = call(
        control_, service_, "DeletePortMapping",
        {{"NewRemoteHost", ""}, {"NewExternalPort", std::to_string(port_)}, {"NewProtocol", "TCP"}},
        ask);
    // Silence and any error code both give false. port_ is kept, so a later close() sends the
    // deletion again.
    return deleted.answered && deleted.error == 0;
}

}  // namespace router
