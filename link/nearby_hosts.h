// Copies finding each other on the local network (discovery/, DNS-SD): the host announces
// itself while it waits, and the joiner's address prompt lists the hosts it finds, Tab filling
// in their addresses one after another. Neither delays its screen, and without a DNS-SD system
// (no Avahi daemon, Windows without the calls) neither shows anything or fails.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/announcement.h"
#include "discovery/host_browser.h"

// What the copies announce themselves as.
constexpr char QuilloServiceType[] = "_quillo._tcp";
constexpr char QuilloServicePrefix[] = "Quillo on ";

// The host on the network as "Quillo on <this machine>" on the drawing port, for as long as
// this lives; withdrawn when it goes (within discovery::Announcement::withdrawLimit).
class HostAnnouncement {
public:
    HostAnnouncement();
    ~HostAnnouncement();
    HostAnnouncement(const HostAnnouncement&) = delete;
    HostAnnouncement& operator=(const HostAnnouncement&) = delete;

private:
    discovery::Announcement announcement_;
};

// The hosts found while the address prompt waits: shown below the line being typed
// (consoleShowBelow) as they are found and taken away as they go, and said on standard output
// ("Found on this network: NAME ADDRESS", "No longer found: ..."). The lines go when this goes.
class NearbyHosts {
public:
    NearbyHosts();
    ~NearbyHosts();
    NearbyHosts(const NearbyHosts&) = delete;
    NearbyHosts& operator=(const NearbyHosts&) = delete;

    // For Tab: the address of the listed host after the one given last (the first at first, and
    // after the last), its IPv4 address when it has one; empty when none is listed. Quick, and
    // calls nothing of the console: the console's line read calls it.
    std::string nextAddress();

    // The lines below the prompt for what is found: a heading, a line per listed host (the one
    // Tab gave last marked with '>'), and how many more there are; none when nothing is found.
    static std::vector<std::string> lines(const std::vector<discovery::Listed>& listed,
                                          std::size_t unlisted, std::uint64_t chosen);

    // How often at most the lines are redrawn, however fast announcements come.
    static constexpr int redrawMs = 50;

private:
    void show();

    discovery::HostBrowser browser_;
    std::mutex mutex_;
    std::condition_variable woken_;
    std::uint64_t chosen_ = 0;  // the id of the host Tab gave last
    bool ending_ = false;       // under mutex_
    std::thread painter_;
};
