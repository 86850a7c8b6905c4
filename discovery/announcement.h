// Announcing a host on the local network by DNS-SD: a service of `type` on `port`, named
// `prefix` and the machine's name, another name chosen as the DNS-SD system's rules say when
// that one is taken. On a thread of its own from the start: nothing here blocks the caller
// but withdraw(), and that only within its bound. Without a DNS-SD system to announce through
// (no Avahi daemon running, Windows without the calls) nothing is announced and nothing fails;
// an Avahi daemon that starts, or restarts, later announces the service then.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace discovery {

enum class Announced {
    Starting,     // asking the DNS-SD system, or waiting for its daemon to run (again)
    Yes,          // on the network under name()
    Unavailable,  // no DNS-SD system to reach (no system bus, no calls), or it refused
    Withdrawn,
};

class Announcement {
public:
    Announcement(const std::string& type, const std::string& prefix, std::uint16_t port);
    // Withdraws within withdrawLimit.
    ~Announcement();
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;

    // Takes the service off the network, waiting at most `bound` for the DNS-SD system to have
    // done so; true when it had (the thread is left to finish otherwise). Later calls only wait.
    bool withdraw(std::chrono::milliseconds bound);
    Announced state() const;
    // The name announced, once it is (empty before).
    std::string name() const;

    static constexpr std::chrono::milliseconds withdrawLimit{1000};

    struct Shared;  // the thread's and the owner's

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace discovery
