// How long the host waits for the router: for each kind of router stand-in
// (tests/e2e/router_stand_in.sh, made here in namespaces of this run's own, as root), the time
// from the start of the asking (what "Server" starts once it listens) to the line's answer and
// to the mapping as the router lists it; beside it, in the same run, the floor: a bare SSDP
// search's first answer and a bare NAT-PMP address answer. And a LAN join (connect and
// accept on the drawing port) while the router is asked, against one with no asking.
//
//   router_mapping_bench STAND_IN_SCRIPT [runs]
// Prints medians over the runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "router/nat_pmp.h"
#include "router/net.h"
#include "router/port_mapping.h"
#include "router/ssdp.h"

namespace {

using namespace router;
using std::chrono::duration;

double secondsSince(Clock::time_point start) {
    return duration<double>(Clock::now() - start).count();
}

std::string script;
const std::string name = "rb" + std::to_string(getpid());

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    return output;
}

bool mapped() {
    return run("bash " + script + " mappings " + name).find("dnat") != std::string::npos;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first answer to a bare M-SEARCH, as any UPnP client waits for it.
double ssdpFloor() {
    auto socket = Socket::udpTo(ssdpGroup);
    if (!socket) return -1;
    const std::string search = ssdpSearch("urn:schemas-upnp-org:device:InternetGatewayDevice:1", 1);
    const auto start = Clock::now();
    socket->sendTo(search.data(), search.size(), ssdpGroup);
    char answer[1500];
    const long got = socket->receive(answer, sizeof answer, Ask::within(milliseconds(3000)));
    return got > 0 ? secondsSince(start) : -1;
}

double natPmpFloor() {
    const auto start = Clock::now();
    auto found =
        NatPmpGateway::find(NatPmpGateway::defaultGateway(), Ask::within(milliseconds(3000)));
    return found ? secondsSince(start) : -1;
}

struct Times {
    double line = -1;
    double mapping = -1;
};

Times askOnce() {
    Settings settings;
    settings.request.port = 46697;
    const auto start = Clock::now();
    PortMapping mapping(settings);
    Times times;
    while (secondsSince(start) < 12) {
        if (times.line < 0 && mapping.report().outcome != Outcome::Asking)
            times.line = secondsSince(start);
        if (times.mapping < 0 && mapped()) times.mapping = secondsSince(start);
        if (times.line >= 0 && (times.mapping >= 0 || mapping.report().outcome != Outcome::Mapped))
            break;
        std::this_thread::sleep_for(milliseconds(2));
    }
    mapping.close(milliseconds(3000));
    return times;
}

// One connect and accept on the drawing port at this machine's LAN address.
double lanJoin() {
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(46697);
    at.sin_addr.s_addr = inet_addr("192.168.77.2");
    bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listening, 2);
    const int joining = socket(AF_INET, SOCK_STREAM, 0);
    const auto start = Clock::now();
    connect(joining, reinterpret_cast<sockaddr*>(&at), sizeof at);
    const int linked = accept(listening, nullptr, nullptr);
    const double seconds = secondsSince(start);
    close(linked);
    close(joining);
    close(listening);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || geteuid() != 0) {
        std::fprintf(stderr, "usage (as root): router_mapping_bench STAND_IN_SCRIPT [runs]\n");
        return 2;
    }
    script = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (unshare(CLONE_NEWNET) != 0) {
        std::perror("unshare");
        return 1;
    }
    run("ip link set lo up");
    std::printf("%-8s %6s %12s %12s %12s %12s\n", "router", "runs", "line (s)", "mapping (s)",
                "SSDP floor", "NAT-PMP floor");
    for (const char* kind : {"upnp", "natpmp", "pcp", "private", "none", "silent"}) {
        run("bash " + script + " up " + name + " " + kind + " " + std::to_string(getpid()) +
            " >/dev/null");
        std::vector<double> lines, mappings, ssdp, natPmp;
        for (int i = 0; i < runs; ++i) {
            const Times times = askOnce();
            if (times.line >= 0) lines.push_back(times.line);
            if (times.mapping >= 0) mappings.push_back(times.mapping);
            if (std::string(kind) == "upnp") ssdp.push_back(ssdpFloor());
            if (std::string(kind) == "natpmp") natPmp.push_back(natPmpFloor());
        }
        std::printf("%-8s %6d %12.3f %12.3f %12.3f %12.3f\n", kind, runs, median(lines),
                    median(mappings), median(ssdp), median(natPmp));
        if (std::string(kind) == "silent") {
            std::vector<double> alone, asked;
            for (int i = 0; i < runs * 4; ++i) {
                alone.push_back(lanJoin());
                Settings settings;
                settings.request.port = 46697;
                PortMapping mapping(settings);
                std::this_thread::sleep_for(milliseconds(100));
                asked.push_back(lanJoin());
                mapping.close(milliseconds(3000));
            }
            std::printf("LAN join (connect and accept): %.6f s alone, %.6f s while asking\n",
                        median(alone), median(asked));
        }
        run("bash " + script + " down " + name);
    }
}
