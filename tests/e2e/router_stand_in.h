// The router stand-in (router_stand_in.sh: nftables NAT with miniupnpd, or a scripted router)
// as the e2e tests make it: namespaces of its own for the router and the outside, the test's
// own namespace its LAN; removed again when it goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "harness.h"
#include "linked_pair.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Why the stand-in cannot be made here; empty when it can.
inline std::string whyNoStandIn() {
    if (geteuid() != 0) return "it needs root, for network namespaces and nftables";
    for (const char* tool : {"ip", "nft", "nsenter", "miniupnpd"}) {
        if (!runCommand({"sh", "-c", std::string("command -v ") + tool}).ok())
            return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    }
    return "";
}

#define SKIP_WITHOUT_STAND_IN()                                     \
    SKIP_WITHOUT_OWN_NETWORK();                                     \
    if (const std::string whyNot = whyNoStandIn(); !whyNot.empty()) \
    GTEST_SKIP() << "the router stand-in cannot be made: " << whyNot

class StandIn {
public:
    explicit StandIn(const std::string& kind) : name_("qr" + std::to_string(getpid())) {
        const auto made = runCommand(
            {"bash", ROUTER_STAND_IN, "up", name_, kind, std::to_string(getpid())}, {}, 30s);
        ok_ = made.ok();
        const std::size_t space = made.output.find(' ');
        if (ok_ && space != std::string::npos) {
            wan_ = made.output.substr(0, space);
            outside_ = made.output.substr(space + 1, made.output.find('\n') - space - 1);
        }
        ok_ = ok_ && !wan_.empty();
        report_ = made.output;
    }
    ~StandIn() { runCommand({"bash", ROUTER_STAND_IN, "down", name_}, {}, 30s); }
    bool ok() const { return ok_; }
    const std::string& report() const { return report_; }
    const std::string& outside() const { return outside_; }
    // A copy of this build run in the outside namespace: a friend on the internet.
    Copy outsideCopy(const std::string& name) const {
        Copy copy = linuxCopy(name);
        copy.startedThrough = {"ip", "netns", "exec", wan_};
        return copy;
    }
    // Whether the router forwards TCP 46697 (its ruleset, as nft lists it).
    bool forwards() const {
        const auto listed = runCommand({"bash", ROUTER_STAND_IN, "mappings", name_}, {}, 10s);
        return listed.output.find("dnat") != std::string::npos;
    }
    // Waits for forwards() to be `wanted`; the seconds it took, or -1.
    double forwardsWithin(bool wanted, std::chrono::milliseconds limit) const {
        const auto start = Clock::now();
        while (Clock::now() - start < limit) {
            if (forwards() == wanted) return secondsSince(start);
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

private:
    std::string name_;
    std::string wan_;
    std::string outside_;
    std::string report_;
    bool ok_ = false;
};

}  // namespace e2e
