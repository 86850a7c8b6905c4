// Routers played by a script, on this machine's own addresses: an IGD (its SSDP answers, its
// description and SOAP control over HTTP) and a NAT-PMP/PCP server, each answering as a
// function of the test says, well or badly. Each runs on threads of its own from its start to
// its destruction. POSIX only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scripted {

// What an HTTP connection gets: the raw bytes to send, in pieces, with a pause before each
// (for a server that drips), and whether to close after them or hold the connection open.
struct HttpReply {
    std::vector<std::string> pieces;
    int pauseMs = 0;
    bool holdOpen = false;
    // A body this large, sent after the pieces (a description of any size).
    std::size_t filler = 0;
};

HttpReply okXml(const std::string& body);
HttpReply soapError(int code);

// An IGD on every local address: SSDP on ssdpPort (UDP, also SSDP's multicast group on the
// interface of `multicastInterface` when one is given), HTTP on httpPort (TCP).
class Igd {
public:
    // What each SSDP search gets: datagrams to send back (none: silence).
    using SsdpScript = std::function<std::vector<std::string>(const std::string& search)>;
    // What each HTTP request gets, by its first line and whole text.
    using HttpScript = std::function<HttpReply(const std::string& request)>;

    Igd(std::uint16_t ssdpPort, std::uint16_t httpPort, SsdpScript ssdp, HttpScript http,
        const char* multicastInterface = nullptr);
    ~Igd();

    // The SSDP answer of a well-behaved IGD whose description is at `location`.
    static std::string ssdpAnswer(const std::string& location);
    // A plain IGD description with a WANIPConnection:1 service controlled at `controlUrl`.
    static std::string description(const std::string& controlUrl, const std::string& urlBase = "");
    // A well-behaved SOAP control: mappings kept per port, 718 for one held by another
    // client, 725 for a lease when `onlyPermanent`. Records every action it was asked.
    struct Control {
        std::string outside = "25.77.0.1";
        bool onlyPermanent = false;
        std::string heldBy;  // a client already holding the port, "" for none
        std::mutex mutex;
        std::vector<std::string> actions;  // "AddPortMapping 600", "DeletePortMapping", ...
        bool mapped = false;
        HttpReply answer(const std::string& request);
    };

    int searches() const { return searches_.load(); }
    int requests() const { return requests_.load(); }

private:
    void serveSsdp();
    void serveHttp();
    int udp_ = -1;
    int tcp_ = -1;
    SsdpScript ssdp_;
    HttpScript http_;
    std::atomic<bool> stop_{false};
    std::atomic<int> searches_{0};
    std::atomic<int> requests_{0};
    std::thread ssdpThread_;
    std::thread httpThread_;
    std::vector<std::thread> connections_;
    std::mutex connectionsMutex_;
};

// A server on port 5351 of every local address for NAT-PMP (version 0) and PCP (version 2)
// datagrams.
class PortControl {
public:
    // The datagrams answering one that came in (none: silence).
    using Script = std::function<std::vector<std::string>(const std::string& datagram)>;
    explicit PortControl(Script script);
    ~PortControl();
    int received() const { return received_.load(); }

    // A well-behaved NAT-PMP server's answer (public address `outside`, mappings granted as
    // asked), and a PCP server's likewise; each records what it was asked.
    struct Behaviour {
        std::uint32_t outside = 0x194D0001;  // 25.77.0.1
        std::mutex mutex;
        std::vector<std::string> asked;  // "pmp-address", "pmp-map 46697 600", "pcp-map 46697 0"...
        std::vector<std::string> natPmp(const std::string& datagram);
        std::vector<std::string> pcp(const std::string& datagram);
    };

private:
    int udp_ = -1;
    Script script_;
    std::atomic<bool> stop_{false};
    std::atomic<int> received_{0};
    std::thread thread_;
};

}  // namespace scripted
