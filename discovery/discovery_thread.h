// What the owners and the OS's own code share: the state each thread works on, and the one
// function per OS that runs on it (announcement_avahi.cpp and host_browser_avahi.cpp, or the
// *_windows.cpp beside them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "discovery/announcement.h"
#include "discovery/found_hosts.h"
#include "discovery/host_browser.h"

namespace discovery {

// A thread that may outlive its owner: the owner asks it to stop and waits a bounded time.
struct DiscoveryThread {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
    bool finished = false;  // under mutex
    std::thread thread;
    // A way to wake the thread early when it is asked to stop (under mutex; null: none).
    void (*wake)(void* context) = nullptr;
    void* wakeContext = nullptr;

    // Asks the thread to stop and waits at most `bound`; true when it had finished.
    bool stopWithin(std::chrono::milliseconds bound);
    // Waits until asked to stop or `bound` passed; true when asked to stop.
    bool waitForStop(std::chrono::milliseconds bound);
};

struct Announcement::Shared : DiscoveryThread {
    std::string type;
    std::string prefix;
    std::uint16_t port = 0;
    Announced state = Announced::Starting;  // under mutex
    std::string name;                       // under mutex

    void set(Announced now, const std::string& announcedName = {});
};

struct HostBrowser::Shared : DiscoveryThread {
    Shared(const std::string& type, std::uint16_t port) : type(type), hosts(port) {}
    std::string type;
    FoundHosts hosts;  // under mutex; notify `changed` after changing it
};

// Runs on the thread until `shared.stop`, then withdraws: the OS's own.
void runAnnouncement(const std::shared_ptr<Announcement::Shared>& shared);
// Runs on the thread until `shared.stop`, then stops browsing: the OS's own.
void runBrowsing(const std::shared_ptr<HostBrowser::Shared>& shared);

}  // namespace discovery
