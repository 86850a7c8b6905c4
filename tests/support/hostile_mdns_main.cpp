// A hostile multicast DNS responder for the tests' avahi LAN (tests/e2e/avahi_lan.sh): from
// port 5353 it sends unsolicited answers to 224.0.0.251 that announce hundreds of _quillo._tcp
// services with long, binary and terminal-steering names, at addresses no friend could be at
// (0.0.0.0, multicast, broadcast, loopback) and on ports that are not the drawing port, and
// withdraws and announces them again and again (TTL 0, then anew). Raw packets as RFC 6762 and
// RFC 1035 lay them out, no library. Runs on the interface of the address given, for a time.
//
//   hostile_mdns ADDRESS SECONDS [SERVICES]   prints "sent N packets" at the end
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, unsigned value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}
void put32(Bytes& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}
// A name from its labels, each at most 63 bytes (longer ones are cut: the wire allows no more).
void putName(Bytes& out, const std::vector<std::string>& labels) {
    for (const std::string& label : labels) {
        const std::size_t size = label.size() < 63 ? label.size() : 63;
        out.push_back(std::uint8_t(size));
        out.insert(out.end(), label.begin(), label.begin() + long(size));
    }
    out.push_back(0);
}

constexpr unsigned typeA = 1, typePtr = 12, typeTxt = 16, typeSrv = 33;
constexpr unsigned classIn = 1, cacheFlush = 0x8000;

void record(Bytes& out, const std::vector<std::string>& name, unsigned type, unsigned klass,
            std::uint32_t ttl, const Bytes& data) {
    putName(out, name);
    put16(out, type);
    put16(out, klass);
    put32(out, ttl);
    put16(out, unsigned(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// The instance name of service `i`: a mix of what a hostile network may send.
std::string instanceName(int i) {
    switch ((i / 6) % 6) {
        case 0: return "Quillo on " + std::string(50, char('a' + i % 26)) + std::to_string(i);
        case 1: return std::string("\x1b[2J\x1b[31mQuillo\x07 ") + std::to_string(i);
        case 2: return std::string("bin\x01\x02\x7f\xff\xfe", 8) + std::to_string(i);
        case 3: return std::string("nul\0byte ", 9) + std::to_string(i);
        case 4: return "caf\xC3\xA9 \xE2\x9C\x8F " + std::to_string(i);
        default: return "dots.in.the.name " + std::to_string(i);
    }
}

// The address and port service `i` is said to be at: mostly none a friend could join, and
// some that look fine (where nobody is), so that the list fills up.
void placeOf(int i, std::uint8_t (&address)[4], unsigned& port) {
    static const std::uint8_t places[][4] = {{0, 0, 0, 0},   {224, 0, 0, 251}, {255, 255, 255, 255},
                                             {127, 0, 0, 1}, {240, 1, 2, 3},   {10, 79, 0, 0}};
    const auto& pick = places[i % 6];
    for (int k = 0; k < 4; ++k) address[k] = pick[k];
    if (i % 6 == 5) address[3] = std::uint8_t(1 + i % 250);
    port = i % 7 == 0 ? 80 : 46697;
}

// One answer packet for services [first, first + count): PTR, SRV, TXT and A of each.
Bytes announcement(int first, int count, std::uint32_t ttl) {
    Bytes packet;
    put16(packet, 0);       // id
    put16(packet, 0x8400);  // a response, authoritative
    put16(packet, 0);
    put16(packet, unsigned(count * 4));
    put16(packet, 0);
    put16(packet, 0);
    for (int i = first; i < first + count; ++i) {
        const std::vector<std::string> instance = {instanceName(i), "_quillo", "_tcp", "local"};
        const std::vector<std::string> host = {"hostile" + std::to_string(i), "local"};
        Bytes ptr;
        putName(ptr, instance);
        record(packet, {"_quillo", "_tcp", "local"}, typePtr, classIn, ttl, ptr);
        std::uint8_t address[4];
        unsigned port = 0;
        placeOf(i, address, port);
        Bytes srv;
        put16(srv, 0);
        put16(srv, 0);
        put16(srv, port);
        putName(srv, host);
        record(packet, instance, typeSrv, classIn | cacheFlush, ttl, srv);
        record(packet, instance, typeTxt, classIn | cacheFlush, ttl, Bytes{0});
        record(packet, host, typeA, classIn | cacheFlush, ttl,
               Bytes(std::begin(address), std::end(address)));
    }
    return packet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hostile_mdns ADDRESS SECONDS [SERVICES]\n");
        return 2;
    }
    in_addr local{};
    if (inet_pton(AF_INET, argv[1], &local) != 1) return 2;
    const int seconds = std::atoi(argv[2]);
    const int services = argc > 3 ? std::atoi(argv[3]) : 400;

    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(5353);  // answers from elsewhere are not taken as answers
    if (bind(s, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) {
        std::perror("bind 5353");
        return 1;
    }
    // No default route in the test's namespace: the interface is named.
    setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
    const int ttl = 255;
    setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(5353);
    inet_pton(AF_INET, "224.0.0.251", &group.sin_addr);

    long sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        // Every round announces all the services in packets of 4; every other round withdraws
        // half of them (TTL 0), to announce them again in the next.
        for (int first = 0; first < services; first += 4) {
            const bool withdraw = round % 2 == 1 && (first / 4) % 2 == 0;
            const Bytes packet = announcement(first, 4, withdraw ? 0 : 120);
            if (sendto(s, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&group),
                       sizeof group) > 0)
                ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    close(s);
    std::printf("sent %ld packets\n", sent);
    return 0;
}
