// The discovery library on its own, for the tests that run it on a side of an avahi LAN
// (tests/e2e/avahi_lan.sh): announces or browses for a while and says what happens on standard
// output, one line each, with the milliseconds since the start.
//
//   dnssd_probe announce PREFIX SECONDS   "announced NAME", "unavailable", "withdrawn MS"
//   dnssd_probe browse SECONDS            "listed NAME ADDRESS" for every line that appears,
//                                         "unlisted N" when more are found than listed
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "discovery/announcement.h"
#include "discovery/host_browser.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point started = Clock::now();

long long sinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
}

void say(const std::string& line) {
    std::printf("%lld %s\n", sinceStart(), line.c_str());
    std::fflush(stdout);
}

constexpr std::uint16_t port = 46697;

int announce(const char* prefix, int seconds) {
    discovery::Announcement announcement("_quillo._tcp", prefix, port);
    discovery::Announced last = discovery::Announced::Starting;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const discovery::Announced now = announcement.state();
        if (now != last) {
            last = now;
            if (now == discovery::Announced::Yes) say("announced " + announcement.name());
            if (now == discovery::Announced::Unavailable) say("unavailable");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto withdrawing = Clock::now();
    const bool done = announcement.withdraw(discovery::Announcement::withdrawLimit);
    say(std::string(done ? "withdrawn " : "not withdrawn in time ") +
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - withdrawing)
                .count()));
    return 0;
}

int browse(int seconds) {
    discovery::HostBrowser browser("_quillo._tcp", port);
    std::set<std::string> shown;
    std::size_t unlisted = 0;
    std::uint64_t version = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        browser.waitForChange(version, std::chrono::milliseconds(50));
        const discovery::HostBrowser::View view = browser.view();
        version = view.version;
        std::set<std::string> now;
        for (const discovery::Listed& host : view.listed)
            now.insert(host.name + " " + host.address);
        for (const std::string& line : now)
            if (!shown.count(line)) say("listed " + line);
        for (const std::string& line : shown)
            if (!now.count(line)) say("gone " + line);
        if (view.unlisted != unlisted) say("unlisted " + std::to_string(view.unlisted));
        unlisted = view.unlisted;
        shown = now;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "announce") == 0)
        return announce(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "browse") == 0) return browse(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: dnssd_probe announce PREFIX SECONDS | browse SECONDS\n");
    return 2;
}
