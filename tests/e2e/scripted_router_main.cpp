// A hostile router for the router stand-in (router_stand_in.sh's kind script:...), run in the
// router's namespace: it answers SSDP searches on lan0 (192.168.77.1), serves HTTP on 15000
// and NAT-PMP/PCP on 5351, each as badly as its mode says, until it is killed.
//
//   scripted_router huge-description    SSDP answered, a 10 MB description, NAT-PMP garbage
//   scripted_router malicious           SSDP answers pointing elsewhere or at a description
//                                       nested deep with control on another machine, and
//                                       NAT-PMP/PCP answers of the wrong lengths
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "support/scripted_router.h"

namespace {

using scripted::HttpReply;
using scripted::Igd;

const std::string location = "http://192.168.77.1:15000/rootDesc.xml";

std::string garbage(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = char(random());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    std::mt19937 random(46697);
    std::mutex randomMutex;
    auto junk = [&](const std::string& datagram) {
        std::lock_guard<std::mutex> guard(randomMutex);
        std::vector<std::string> answers;
        for (std::size_t size : {0, 1, 3, 8, 11, 12, 15, 16, 17, 23, 24, 60, 1100, 1400}) {
            std::string bytes = garbage(random, size);
            if (size > 1) bytes[0] = datagram.empty() ? 0 : datagram[0];
            if (size > 1) bytes[1] = char(0x80 | (datagram.size() > 1 ? datagram[1] : 0));
            answers.push_back(bytes);
        }
        return answers;
    };
    if (mode == "huge-description") {
        Igd igd(
            1900, 15000,
            [](const std::string&) { return std::vector<std::string>{Igd::ssdpAnswer(location)}; },
            [](const std::string&) {
                return HttpReply{{"HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n<root>"},
                                 0,
                                 false,
                                 10485760};
            },
            "192.168.77.1");
        scripted::PortControl control(junk);
        std::printf("scripted router: %s\n", mode.c_str());
        std::fflush(stdout);
        for (;;) pause();
    }
    if (mode == "malicious") {
        Igd igd(
            1900, 15000,
            [](const std::string&) {
                return std::vector<std::string>{
                    Igd::ssdpAnswer("http://25.77.0.2:15000/rootDesc.xml"),
                    Igd::ssdpAnswer(location + std::string(3000, 'a')), Igd::ssdpAnswer(location)};
            },
            [](const std::string& request) {
                if (request.rfind("GET ", 0) == 0) {
                    std::string xml = Igd::description("http://25.77.0.2/ctl", "http://25.77.0.2/");
                    for (int i = 0; i < 20000; ++i) xml += "<device><serviceList>";
                    return scripted::okXml(xml);
                }
                return scripted::soapError(501);
            },
            "192.168.77.1");
        scripted::PortControl control(junk);
        std::printf("scripted router: %s\n", mode.c_str());
        std::fflush(stdout);
        for (;;) pause();
    }
    std::fprintf(stderr, "usage: scripted_router huge-description|malicious\n");
    return 2;
}
