#include "router/port_mapping.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "router/nat_pmp.h"
#include "router/pcp.h"
#include "router/upnp_igd.h"

namespace router {

const char* protocolName(Protocol protocol) {
    switch (protocol) {
        case Protocol::UpnpIgd: return "UPnP IGD";
        case Protocol::NatPmp: return "NAT-PMP";
        case Protocol::Pcp: return "PCP";
        case Protocol::None: break;
    }
    return "none";
}

struct PortMapping::Shared {
    Settings settings;
    mutable std::mutex mutex;
    std::condition_variable changed;
    Report report;
    std::atomic<bool> stop{false};
    bool finished = false;
    std::mutex ending;  // one caller joins or lets go of the thread
    std::thread thread;

    void publish(const Answer& answer, Protocol protocol, bool renewal) {
        std::lock_guard<std::mutex> guard(mutex);
        report.outcome = answer.outcome;
        report.protocol = protocol;
        if (answer.outside != 0) report.outside = answer.outside;
        report.lease = answer.lease;
        if (renewal) ++report.renewals;
        ++report.changes;
    }
};

namespace {

// The routers that answered, in the order they did, while the searches go on.
struct Found {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Gateway>> gateways;
    int searching = 0;
    std::atomic<bool> stop{false};
};

std::optional<Ipv4> defaultGateway(const Settings& settings) {
    if (settings.gateway) return settings.gateway;
    return NatPmpGateway::defaultGateway();
}

// Asks every protocol at once and opens the port by the first router that answers. `kept` is
// the router that may hold a mapping now.
Answer ask(const Settings& settings, const std::atomic<bool>& stop,
           std::unique_ptr<Gateway>& kept) {
    const Ask attempt = Ask::within(settings.attemptLimit, &stop);
    Found found;
    std::vector<std::thread> searches;
    auto search = [&](auto find) {
        {
            std::lock_guard<std::mutex> guard(found.mutex);
            ++found.searching;
        }
        searches.emplace_back([&found, &settings, find] {
            NetUse net;
            std::unique_ptr<Gateway> gateway =
                find(Ask::within(settings.searchWindow, &found.stop));
            std::lock_guard<std::mutex> guard(found.mutex);
            if (gateway) found.gateways.push_back(std::move(gateway));
            --found.searching;
            found.changed.notify_all();
        });
    };
    const std::optional<Ipv4> gateway = defaultGateway(settings);
    if (settings.upnp)
        search([&settings](const Ask& ask) -> std::unique_ptr<Gateway> {
            return UpnpGateway::find(settings.ssdp, ask);
        });
    if (settings.natPmp && gateway)
        search([gateway](const Ask& ask) -> std::unique_ptr<Gateway> {
            return NatPmpGateway::find(gateway, ask);
        });
    if (settings.pcp && gateway)
        search([gateway, &settings](const Ask& ask) -> std::unique_ptr<Gateway> {
            return PcpGateway::find({*gateway, settings.gatewayPort}, ask);
        });

    Answer answer;  // NoRouter until one answers
    bool refused = false;
    std::unique_lock<std::mutex> lock(found.mutex);
    while (!attempt.over()) {
        if (!found.gateways.empty()) {
            // The first to answer, UPnP before the others when several are in.
            auto first = found.gateways.begin();
            for (auto it = found.gateways.begin(); it != found.gateways.end(); ++it) {
                if ((*it)->protocol() < (*first)->protocol()) first = it;
            }
            std::unique_ptr<Gateway> gateway = std::move(*first);
            found.gateways.erase(first);
            lock.unlock();
            answer = gateway->open(settings.request, attempt);
            lock.lock();
            if (answer.outcome == Outcome::Mapped || answer.outcome == Outcome::PrivateOutside ||
                answer.outcome == Outcome::Taken) {
                kept = std::move(gateway);
                break;
            }
            // Refused, or silent since it answered: the next router, if another answers.
            refused = refused || answer.outcome == Outcome::Refused;
            if (gateway->mayHoldMapping()) gateway->close(Ask::within(settings.removeLimit));
            continue;
        }
        if (found.searching == 0) break;
        found.changed.wait_for(lock, milliseconds(50));
    }
    found.stop = true;
    lock.unlock();
    for (std::thread& thread : searches) thread.join();
    if (!kept && refused) answer.outcome = Outcome::Refused;
    if (!kept && !refused) answer = Answer{};
    return answer;
}

void run(PortMapping::Shared& shared) {
    NetUse net;
    const Settings& settings = shared.settings;
    std::unique_ptr<Gateway> kept;
    Answer answer = ask(settings, shared.stop, kept);
    shared.publish(answer, kept ? kept->protocol() : Protocol::None, false);

    // Renewed at half the lease, for as long as the owner keeps it; a silent router is asked
    // again sooner, and a router that has since given the port away ends the renewing.
    while (kept && answer.outcome == Outcome::Mapped) {
        std::chrono::seconds lease = answer.lease;
        std::unique_lock<std::mutex> lock(shared.mutex);
        if (lease.count() == 0) {
            shared.changed.wait(lock, [&] { return shared.stop.load(); });
            break;
        }
        const auto renewAt = Clock::now() + std::max(std::chrono::seconds(1), lease / 2);
        if (shared.changed.wait_until(lock, renewAt, [&] { return shared.stop.load(); })) break;
        lock.unlock();
        Answer renewed =
            kept->open(settings.request, Ask::within(settings.attemptLimit, &shared.stop));
        if (shared.stop) break;
        if (renewed.outcome == Outcome::NoRouter) {
            // Silent this time: the old lease still runs; another try at a quarter of it.
            answer.lease = std::max(std::chrono::seconds(2), lease / 2);
            continue;
        }
        answer = renewed;
        shared.publish(answer, kept->protocol(), true);
    }

    if (kept && kept->mayHoldMapping() && answer.outcome != Outcome::Taken)
        kept->close(Ask::within(settings.removeLimit));
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.finished = true;
    shared.report.removed = true;
    ++shared.report.changes;
    shared.changed.notify_all();
}

}  // namespace

PortMapping::PortMapping(const Settings& settings) : shared_(std::make_shared<Shared>()) {
    shared_->settings = settings;
    // The thread holds the state too, so that it may outlive this owner when the router is
    // slow to answer at the end.
    shared_->thread = std::thread([shared = shared_] { run(*shared); });
}

PortMapping::~PortMapping() { close(shared_->settings.removeLimit + milliseconds(500)); }

Report PortMapping::report() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->report;
}

void PortMapping::closeSoon() {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->stop = true;
    shared_->changed.notify_all();
}

bool PortMapping::close(milliseconds bound) {
    closeSoon();
    std::unique_lock<std::mutex> lock(shared_->mutex);
    const bool done = shared_->changed.wait_for(lock, bound, [&] { return shared_->finished; });
    lock.unlock();
    std::lock_guard<std::mutex> ending(shared_->ending);
    if (shared_->thread.joinable()) {
        if (done) {
            shared_->thread.join();
        } else {
            shared_->thread.detach();
        }
    }
    return done;
}

}  // namespace router
