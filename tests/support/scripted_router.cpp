/*
 * Plays routers over real sockets: a server object binds its ports and starts its threads in the
 * constructor, and each incoming datagram or HTTP request is handed to the test's callback, whose
 * result goes back to the sender. The loops wait in short polls so that they notice the stop flag,
 * and the destructors set it, join the threads and close the server sockets last. Callbacks run on
 * those threads, so whatever they capture must outlive the server. Control and Behaviour are
 * ready-made answers for such callbacks; they work under their own mutex, which a test also needs
 * when it reads their records while the server runs.
 */
#include "support/scripted_router.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace scripted {
namespace {

// Takes the port in host byte order and returns the socket, or -1 when the port cannot be bound.
// Polling -1 just times out, so a server left with it sits idle until it is stopped.
int bound(int type, std::uint16_t port) {
    const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets a TCP port be bound again while connections of an earlier server on it are still in
    // TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        close(s);
        return -1;
    }
    if (type == SOCK_STREAM) listen(s, 16);
    return s;
}

// Also true when the peer has hung up or the socket has an error, so the recv that follows returns
// at once with 0 or less. A failed poll counts as not readable.
bool readable(int s, int ms) {
    pollfd entry{s, POLLIN, 0};
    return poll(&entry, 1, ms) > 0;
}

// Answers every datagram on `udp` as `answer` says, until `stop`, counting them in `count`.
template <typename Answer>
void answerDatagrams(int udp, const std::atomic<bool>& stop, std::atomic<int>& count,
                     const Answer& answer) {
    char buffer[2048];
    while (!stop) {
        // The 20 ms slice bounds how long a destructor waits for an idle loop to see `stop`.
        if (!readable(udp, 20)) continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const long got =
            recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got <= 0) continue;
        // Counted before the script is asked, so a datagram that gets silence counts too.
        ++count;
        for (const std::string& reply : answer(std::string(buffer, std::size_t(got))))
            sendto(udp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
}

// The value of <name>...</name> in a SOAP request, "" when absent.
std::string element(const std::string& text, const std::string& name) {
    // Matches a start tag without prefix or attributes. For NewLeaseDuration (16 letters) the
    // value begins 18 characters after the "<"; a missing end tag gives "" as well.
    const std::size_t start = text.find("<" + name + ">");
    if (start == std::string::npos) return "";
    const std::size_t from = start + name.size() + 2;
    const std::size_t end = text.find("</" + name + ">", from);
    return end == std::string::npos ? "" : text.substr(from, end - from);
}

std::string soapBody(const std::string& action, const std::string& values) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
           "envelope/\"><s:Body><u:" +
           action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" +
           values + "</u:" + action + "Response></s:Body></s:Envelope>";
}

// The caller checks the length first. The casts to unsigned keep bytes from 0x80 up from being
// sign-extended: 0xB6 0x69 gives 46697.
std::uint16_t get16(const std::string& d, std::size_t at) {
    return std::uint16_t(std::uint8_t(d[at]) << 8 | std::uint8_t(d[at + 1]));
}
std::uint32_t get32(const std::string& d, std::size_t at) {
    return std::uint32_t(get16(d, at)) << 16 | get16(d, at + 2);
}
void put16(std::string& d, std::uint16_t v) {
    d += char(v >> 8);
    d += char(v & 0xFF);
}
void put32(std::string& d, std::uint32_t v) {
    put16(d, std::uint16_t(v >> 16));
    put16(d, std::uint16_t(v));
}

}  // namespace

HttpReply okXml(const std::string& body) {
    return HttpReply{{"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body}};
}

// UPnP reports a refused action as HTTP 500 with its own error code inside the SOAP fault, so a
// client has to read the body to tell 718 from 725.
HttpReply soapError(int code) {
    const std::string body =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
        "envelope/\"><s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</"
        "faultstring><detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
        std::to_string(code) +
        "</errorCode><errorDescription>no</errorDescription></UPnPError></detail></s:Fault></"
        "s:Body></s:Envelope>";
    return HttpReply{{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body}};
}

Igd::Igd(std::uint16_t ssdpPort, std::uint16_t httpPort, SsdpScript ssdp, HttpScript http,
         const char* multicastInterface)
    : udp_(bound(SOCK_DGRAM, ssdpPort)), tcp_(bound(SOCK_STREAM, httpPort)), ssdp_(std::move(ssdp)),
      http_(std::move(http)) {
    // Membership lets the socket receive searches sent to SSDP's multicast group; those sent
    // straight to this machine's address arrive without it.
    if (multicastInterface != nullptr) {
        ip_mreq group{};
        group.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
        group.imr_interface.s_addr = inet_addr(multicastInterface);
        setsockopt(udp_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
    }
    // The threads start last, once the sockets and scripts they use are in place.
    ssdpThread_ = std::thread([this] { serveSsdp(); });
    httpThread_ = std::thread([this] { serveHttp(); });
}

// The order matters: once the accept loop is joined, connections_ no longer grows and can be
// walked to its end. Connection threads do not take connectionsMutex_, so joining them under it
// cannot deadlock. One still waiting for its request may hold this up for about 2 seconds.
Igd::~Igd() {
    stop_ = true;
    ssdpThread_.join();
    httpThread_.join();
    std::lock_guard<std::mutex> guard(connectionsMutex_);
    for (std::thread& connection : connections_) connection.join();
    close(udp_);
    close(tcp_);
}

std::string Igd::ssdpAnswer(const std::string& location) {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: "
           "urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nUSN: "
           "uuid:1::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nEXT:\r\nSERVER: "
           "scripted\r\nLOCATION: " +
           location + "\r\n\r\n";
}

// The nesting of gateway, WANDevice and WANConnectionDevice is the path a client walks to find the
// service. With no URLBase, a relative controlUrl is resolved against the address the description
// came from.
std::string Igd::description(const std::string& controlUrl, const std::string& urlBase) {
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" +
           (urlBase.empty() ? std::string() : "<URLBase>" + urlBase + "</URLBase>") +
           "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</"
           "deviceType><deviceList><device><deviceType>urn:schemas-upnp-org:device:"
           "WANDevice:1</deviceType><deviceList><device><deviceType>urn:schemas-upnp-org:"
           "device:WANConnectionDevice:1</deviceType><serviceList><service><serviceType>urn:"
           "schemas-upnp-org:service:WANIPConnection:1</serviceType><serviceId>urn:upnp-org:"
           "serviceId:WANIPConn1</serviceId><controlURL>" +
           controlUrl +
           "</controlURL><eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL></service>"
           "</serviceList></device></deviceList></device></deviceList></device></root>";
}

HttpReply Igd::Control::answer(const std::string& request) {
    std::lock_guard<std::mutex> guard(mutex);
    // The action is the text between the first '#' and the next quote, as in a SOAPAction header
    // ending in "#AddPortMapping". Without a '#' it is empty and ends up as unknown, with error
    // 401.
    const std::size_t hash = request.find('#');
    const std::string action = hash == std::string::npos
                                   ? ""
                                   : request.substr(hash + 1, request.find('"', hash) - hash - 1);
    if (action == "GetExternalIPAddress") {
        actions.push_back(action);
        return okXml(
            soapBody(action, "<NewExternalIPAddress>" + outside + "</NewExternalIPAddress>"));
    }
    if (action == "GetSpecificPortMappingEntry") {
        actions.push_back(action);
        // Depends on heldBy alone; `mapped` plays no part in this answer.
        if (!heldBy.empty())
            return okXml(soapBody(action,
                                  "<NewInternalPort>46697</NewInternalPort>"
                                  "<NewInternalClient>" +
                                      heldBy + "</NewInternalClient>"));
        return soapError(714);
    }
    if (action == "AddPortMapping") {
        const std::string lease = element(request, "NewLeaseDuration");
        // Noted before the refusals, so failed attempts are on record too: with onlyPermanent, a
        // client that tries 600 and then 0 leaves "AddPortMapping 600" and "AddPortMapping 0". A
        // port held by another client is refused first, whatever the lease.
        actions.push_back(action + " " + lease);
        if (!heldBy.empty()) return soapError(718);
        if (onlyPermanent && lease != "0") return soapError(725);
        mapped = true;
        return okXml(soapBody(action, ""));
    }
    if (action == "DeletePortMapping") {
        actions.push_back(action);
        // Succeeds whether or not anything was mapped.
        mapped = false;
        return okXml(soapBody(action, ""));
    }
    actions.push_back("unknown " + action);
    return soapError(401);
}

void Igd::serveSsdp() { answerDatagrams(udp_, stop_, searches_, ssdp_); }

void Igd::serveHttp() {
    while (!stop_) {
        if (!readable(tcp_, 20)) continue;
        const int connection = accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Counts accepted connections, even those that then send nothing.
        ++requests_;
        std::lock_guard<std::mutex> guard(connectionsMutex_);
        // A thread per connection keeps a slow or held-open reply from blocking others, which also
        // means http_ can run on several threads at once. Finished threads stay in the list until
        // the destructor joins them.
        connections_.emplace_back([this, connection] {
            std::string request;
            char buffer[4096];
            // The whole request: its head, and the body its Content-Length announces.
            for (;;) {
                // After 2 seconds of silence the reading ends, and the script gets whatever has
                // arrived, perhaps nothing.
                if (stop_ || !readable(connection, 2000)) break;
                const long got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, std::size_t(got));
                const std::size_t head = request.find("\r\n\r\n");
                if (head == std::string::npos) continue;
                const std::size_t length = request.find("Content-Length: ");
                const std::size_t body =
                    length == std::string::npos ? 0 : std::stoul(request.substr(length + 16));
                // With the blank line found at 120 and a Content-Length of 300, the request is
                // whole at 424 bytes.
                if (request.size() >= head + 4 + body) break;
            }
            const HttpReply reply = http_(request);
            for (const std::string& piece : reply.pieces) {
                if (stop_) break;
                if (reply.pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
                // MSG_NOSIGNAL turns a send to a closed connection into an error; otherwise
                // SIGPIPE could end the whole test program.
                if (send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
            }
            const std::string block(64 * 1024, 'x');
            // Sent in blocks so that a huge body needs little memory: 100000 bytes go as 65536 and
            // 34464, or in more steps when send takes less.
            for (std::size_t sent = 0; sent < reply.filler && !stop_;) {
                const long n = send(connection, block.data(),
                                    std::min(block.size(), reply.filler - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += std::size_t(n);
            }
            // Drops whatever the client still sends, until it closes the connection or the server
            // stops.
            while (reply.holdOpen && !stop_) {
                if (readable(connection, 20) && recv(connection, buffer, sizeof buffer, 0) <= 0)
                    break;
            }
            close(connection);
        });
    }
}

PortControl::PortControl(Script script)
    : udp_(bound(SOCK_DGRAM, 5351)), script_(std::move(script)) {
    thread_ = std::thread([this] { answerDatagrams(udp_, stop_, received_, script_); });
}

// Joined before the close, so the thread never polls a descriptor that is already closed.
PortControl::~PortControl() {
    stop_ = true;
    thread_.join();
    close(udp_);
}

// Another version or an unexpected size gets silence and is not recorded. A reply's opcode is the
// request's with the top bit set, so 1 comes back as 0x81.
std::vector<std::string> PortControl::Behaviour::natPmp(const std::string& d) {
    std::lock_guard<std::mutex> guard(mutex);
    if (d.size() < 2 || d[0] != 0) return {};
    std::string answer;
    answer += char(0);
    answer += char(0x80 | std::uint8_t(d[1]));
    put16(answer, 0);
    put32(answer, 1000);  // seconds since the epoch of its table
    if (d[1] == 0 && d.size() == 2) {
        asked.push_back("pmp-address");
        put32(answer, outside);
        return {answer};
    }
    if ((d[1] == 1 || d[1] == 2) && d.size() == 12) {
        const std::uint16_t internal = get16(d, 4);
        const std::uint16_t external = get16(d, 6);
        const std::uint32_t lifetime = get32(d, 8);
        asked.push_back("pmp-map " + std::to_string(internal) + " " + std::to_string(external) +
                        " " + std::to_string(lifetime));
        put16(answer, internal);
        // A lifetime of 0 asks for removal and is answered with external port 0; otherwise the
        // requested port is granted unchanged.
        put16(answer, lifetime == 0 ? 0 : external);
        put32(answer, lifetime);
        return {answer};
    }
    return {};
}

// Replies start with a 24-byte header that echoes the requested lifetime; an announce gets just
// that. A MAP request adds 36 bytes, hence the 60 below.
std::vector<std::string> PortControl::Behaviour::pcp(const std::string& d) {
    std::lock_guard<std::mutex> guard(mutex);
    if (d.size() < 24 || d[0] != 2) return {};
    std::string answer;
    answer += char(2);
    answer += char(0x80 | std::uint8_t(d[1]));
    answer += char(0);
    answer += char(0);  // success
    put32(answer, get32(d, 4));
    put32(answer, 1000);
    answer.append(12, '\0');
    if (d[1] == 0) {
        asked.push_back("pcp-announce");
        return {answer};
    }
    if (d[1] == 1 && d.size() >= 60) {
        asked.push_back("pcp-map " + std::to_string(get16(d, 40)) + " " +
                        std::to_string(get32(d, 4)));
        // The client matches the reply to its request by this echoed nonce.
        answer += d.substr(24, 12 + 4 + 2);  // nonce, protocol, reserved, internal port
        put16(answer, get32(d, 4) == 0 ? 0 : get16(d, 42));
        // Ten zero bytes, two of 0xFF and the IPv4 address form an IPv4-mapped IPv6 address, which
        // brings the reply to 60 bytes.
        answer.append(10, '\0');
        answer += "\xff\xff";
        put32(answer, outside);
        return {answer};
    }
    return {};
}

}  // namespace scripted
