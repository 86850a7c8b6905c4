/*
 * Announces the host and keeps the joiner's list of found hosts on the screen. In NearbyHosts a
 * painter thread runs show(), which polls the browser and redraws when the found hosts or the
 * chosen one change. nextAddress() runs on the caller's thread and only records the choice and
 * wakes the painter. The two share chosen_ and ending_, both under mutex_.
 */
#include "link/nearby_hosts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "kit/console/win_console.h"
#include "link/drawing_port.h"

HostAnnouncement::HostAnnouncement()
    : announcement_(QuilloServiceType, QuilloServicePrefix, DrawingPort) {}

HostAnnouncement::~HostAnnouncement() {
    announcement_.withdraw(discovery::Announcement::withdrawLimit);
}

NearbyHosts::NearbyHosts() : browser_(QuilloServiceType, DrawingPort) {
    // Started in the body, when the members show() uses are all constructed.
    painter_ = std::thread([this] { show(); });
}

// The order matters: the painter is joined before the browser stops, because show() still calls
// browser_.view(), and the lines are cleared last, or a final redraw could bring them back.
NearbyHosts::~NearbyHosts() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ending_ = true;
    }
    woken_.notify_all();
    painter_.join();
    browser_.stop(discovery::HostBrowser::stopLimit);
    consoleShowBelow({});
}

std::string NearbyHosts::nextAddress() {
    const std::optional<discovery::Listed> next = [&] {
        std::lock_guard<std::mutex> guard(mutex_);
        return browser_.after(chosen_);
    }();
    // With nothing listed the earlier choice stays as it was.
    if (!next) return {};
    {
        std::lock_guard<std::mutex> guard(mutex_);
        chosen_ = next->id;
    }
    // The mark moves at once, not at the next announcement.
    woken_.notify_all();
    return next->address;
}

std::vector<std::string> NearbyHosts::lines(const std::vector<discovery::Listed>& listed,
                                            std::size_t unlisted, std::uint64_t chosen) {
    if (listed.empty()) return {};
    std::vector<std::string> shown = {"Found on this network (Tab fills in the address):"};
    for (const discovery::Listed& host : listed) {
        // The address is never cut; a long one leaves the name less room.
        const std::size_t room = host.address.size() + 6 < 80 ? 80 - 6 - host.address.size() : 0;
        const std::size_t width = std::min(discovery::FoundHosts::nameColumns, room);
        std::string name = discovery::printableName(host.name, width);
        name.resize(width, ' ');
        shown.push_back((host.id == chosen ? "> " : "  ") + name + "  " + host.address);
    }
    if (unlisted > 0) shown.push_back("  ... and " + std::to_string(unlisted) + " more");
    return shown;
}

void NearbyHosts::show() {
    std::set<std::string> said;
    std::uint64_t version = 0;
    std::uint64_t chosenShown = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    // A look every redrawMs: however fast announcements come, the lines change no faster.
    for (; !ending_; woken_.wait_for(lock, std::chrono::milliseconds(redrawMs))) {
        const std::uint64_t chosen = chosen_;
        // Released while the browser is read and the lines are drawn and printed, so nextAddress()
        // need not wait for the console.
        lock.unlock();
        const discovery::HostBrowser::View view = browser_.view();
        if (view.version != version || chosen != chosenShown) {
            version = view.version;
            chosenShown = chosen;
            consoleShowBelow(lines(view.listed, view.unlisted, chosen));
            // Also said on standard output, for a joiner started from a terminal (and the tests).
            std::set<std::string> now;
            // Compared as whole lines: a host whose address changes is reported as found under the
            // new one and no longer found under the old.
            for (const discovery::Listed& host : view.listed)
                now.insert(host.name + " " + host.address);
            for (const std::string& line : now)
                if (!said.count(line)) std::printf("Found on this network: %s\n", line.c_str());
            for (const std::string& line : said)
                if (!now.count(line)) std::printf("No longer found: %s\n", line.c_str());
            // Output to a pipe is buffered, so without this a reader there would get the lines
            // late.
            std::fflush(stdout);
            said = std::move(now);
        }
        lock.lock();
    }
}
