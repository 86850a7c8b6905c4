// The avahi LAN (avahi_lan.sh) as the e2e tests make it: two sides in namespaces of their own,
// each with its own system bus and avahi-daemon (or not, as the test asks), copies of the
// program started on either side, and avahi-browse asked there; removed again when it goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "linked_pair.h"

namespace e2e {

// Why the LAN cannot be made here; empty when it can.
inline std::string whyNoAvahiLan() {
    if (geteuid() != 0) return "it needs root, for network and mount namespaces";
    for (const char* tool : {"ip", "nsenter", "unshare", "dbus-daemon", "avahi-daemon",
                             "avahi-browse", "avahi-publish"}) {
        if (!runCommand({"sh", "-c", std::string("command -v ") + tool}).ok())
            return std::string(tool) +
                   " is not installed (scripts/install-deps.sh test installs it)";
    }
    return "";
}

#define SKIP_WITHOUT_AVAHI_LAN()                                     \
    SKIP_WITHOUT_OWN_NETWORK();                                      \
    if (const std::string whyNot = whyNoAvahiLan(); !whyNot.empty()) \
    GTEST_SKIP() << "the avahi LAN cannot be made: " << whyNot

class AvahiLan {
public:
    // `a` and `b`: "avahi", "dbus" (a bus, no daemon) or "none" for each side; "avahi@HOST"
    // names the side's machine HOST.
    AvahiLan(const std::string& a, const std::string& b)
        : name_("ql" + std::to_string(getpid() % 100000)), kindA_(a), kindB_(b) {
        const auto made =
            runCommand({"bash", AVAHI_LAN, "up", name_, "a=" + a, "b=" + b}, environment(), 30s);
        report_ = made.output;
        for (const char side : {'a', 'b'}) {
            const std::size_t at = made.output.find(std::string(1, side) + " ");
            if (at != std::string::npos)
                (side == 'a' ? holderA_ : holderB_) =
                    made.output.substr(at + 2, made.output.find('\n', at) - at - 2);
        }
        ok_ = made.ok() && !holderA_.empty() && !holderB_.empty();
    }
    ~AvahiLan() { runCommand({"bash", AVAHI_LAN, "down", name_}, environment(), 30s); }
    AvahiLan(const AvahiLan&) = delete;
    AvahiLan& operator=(const AvahiLan&) = delete;

    bool ok() const { return ok_; }
    const std::string& report() const { return report_; }
    // The name avahi gives side a's machine, and so its host: "Quillo on " + this.
    std::string machine(char side) const {
        const std::string& kind = side == 'a' ? kindA_ : kindB_;
        const std::size_t at = kind.find('@');
        return at != std::string::npos ? kind.substr(at + 1) : name_ + "-" + side;
    }
    static std::string address(char side) { return side == 'a' ? "10.78.0.1" : "10.78.0.2"; }

    // This build's program on a side, with that side's system bus.
    Copy copyOn(char side, const std::string& name) const {
        Copy copy = linuxCopy(name);
        copy.startedThrough = {"nsenter", "-t", side == 'a' ? holderA_ : holderB_,
                               "-n",      "-m", "--"};
        copy.environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket");
        return copy;
    }
    // Runs a command on a side.
    CommandResult run(char side, const std::vector<std::string>& argv, Duration limit = 10s) const {
        std::vector<std::string> all = {"bash", AVAHI_LAN, "run", name_, std::string(1, side)};
        all.insert(all.end(), argv.begin(), argv.end());
        return runCommand(all, environment(), limit);
    }
    // Stops the side's avahi-daemon, waits until it is off the bus, and starts it again.
    bool restartDaemon(char side) const {
        return runCommand({"bash", AVAHI_LAN, "restart", name_, std::string(1, side)},
                          environment(), 30s)
            .ok();
    }
    // What `avahi-browse -rtp _quillo._tcp` on a side lists: its resolved lines.
    std::string browse(char side) const {
        const auto listed = run(side, {"avahi-browse", "-rtp", "_quillo._tcp"});
        std::string resolved;
        std::size_t start = 0;
        while (start < listed.output.size()) {
            const std::size_t end = listed.output.find('\n', start);
            const std::string line = listed.output.substr(start, end - start);
            if (line.rfind("=;", 0) == 0) resolved += line + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return resolved;
    }

private:
    // The daemons' logs stay with the test's other artifacts.
    static std::vector<std::string> environment() {
        return {"AVAHI_LAN_DIR=" + (artifactDir() / "lan").string()};
    }

    std::string name_;
    std::string kindA_;
    std::string kindB_;
    std::string holderA_;
    std::string holderB_;
    std::string report_;
    bool ok_ = false;
};

}  // namespace e2e
