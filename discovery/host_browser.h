// Browsing the local network by DNS-SD for services of one type, in the background from the
// start: a browser and resolvers of the system's (Avahi on Linux, Windows' DnsService calls)
// feed FoundHosts, whose list any thread may read. Without a DNS-SD system to browse through
// nothing is found and nothing fails; an Avahi daemon that starts, or restarts, later is
// browsed then. Hostile announcements cost at most FoundHosts' bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/found_hosts.h"

namespace discovery {

class HostBrowser {
public:
    // Lists services of `type` (as "_quillo._tcp") on `port` only.
    HostBrowser(const std::string& type, std::uint16_t port);
    // Stops within stopLimit.
    ~HostBrowser();
    HostBrowser(const HostBrowser&) = delete;
    HostBrowser& operator=(const HostBrowser&) = delete;

    struct View {
        std::vector<Listed> listed;
        std::size_t unlisted = 0;
        std::uint64_t version = 0;
    };
    View view() const;
    // FoundHosts::after, for Tab.
    std::optional<Listed> after(std::uint64_t id) const;
    // Waits at most `bound` for the list to differ from the one at `version`; true when it does.
    bool waitForChange(std::uint64_t version, std::chrono::milliseconds bound) const;
    // Ends the browsing, waiting at most `bound` for it (the thread is left to finish
    // otherwise); the list is empty from then on. Later calls only wait.
    bool stop(std::chrono::milliseconds bound);

    static constexpr std::chrono::milliseconds stopLimit{1000};

    struct Shared;  // the thread's and the owner's

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace discovery
