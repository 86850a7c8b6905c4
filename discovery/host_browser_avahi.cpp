/*
 * Turns what Avahi reports into changes to the shared FoundHosts, and what FoundHosts wants
 * resolved into Avahi resolvers. A service the browser reports is recorded, schedule() opens a
 * resolver once FoundHosts hands the service out, and the one answer is recorded and makes room
 * for the next. Losing the daemon empties both sides, and the next running client starts a new
 * browse. The mutex covers only the shared hosts: the Avahi handles and the list of resolvers are
 * used without it, by the callbacks and the loop's periodic call.
 */
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <net/if.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "discovery/avahi_loop.h"
#include "discovery/discovery_thread.h"
#include "discovery/found_hosts.h"

namespace discovery {
namespace {

// Where a service was seen, for FoundHosts: the interface and the address family.
int whereOf(AvahiIfIndex interface, AvahiProtocol protocol) {
    // The family goes in the lowest bit: interface 3 over IPv6 gives 7, and 7 / 2 and 7 % 2 give
    // both back. This holds only from interface 0 up: -1 over IPv6 gives -1, which would unpack as
    // interface 0 over IPv4, so browsed() turns negative interfaces away.
    return int(interface) * 2 + (protocol == AVAHI_PROTO_INET6 ? 1 : 0);
}
AvahiIfIndex interfaceOf(int where) { return AvahiIfIndex(where / 2); }
AvahiProtocol protocolOf(int where) {
    return where % 2 == 1 ? AVAHI_PROTO_INET6 : AVAHI_PROTO_INET;
}

std::string interfaceName(AvahiIfIndex interface) {
    char name[IF_NAMESIZE + 1] = {};
    // An interface that has vanished meanwhile has no name. The empty result then leaves a
    // link-local address without the zone it needs to be joinable.
    if (interface < 0 || if_indextoname(unsigned(interface), name) == nullptr) return {};
    return name;
}

Address addressOf(const AvahiAddress& given, AvahiIfIndex interface) {
    if (given.proto != AVAHI_PROTO_INET6) {
        // Avahi keeps the address in network order, so its bytes in memory are already the dotted
        // numbers from left to right on any machine.
        const auto* b = reinterpret_cast<const std::uint8_t*>(&given.data.ipv4.address);
        return Address::ipv4(b[0], b[1], b[2], b[3]);
    }
    std::array<std::uint8_t, 16> bytes{};
    std::copy(std::begin(given.data.ipv6.address), std::end(given.data.ipv6.address),
              bytes.begin());
    // This is fe80::/10: the mask keeps the top two bits of the second byte, so fe80 to febf match
    // and fec0 does not.
    const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
    return Address::ipv6(bytes, linkLocal ? interfaceName(interface) : std::string());
}

struct Browsing {
    explicit Browsing(HostBrowser::Shared& shared) : shared(shared) {}
    HostBrowser::Shared& shared;
    AvahiClient* client = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    bool failed = false;

    // The context handed to one resolver's callback. Avahi keeps the raw pointer, so each is held
    // by unique_ptr: its address stays put when the vector grows or erases.
    struct Resolving {
        Browsing* owner;
        Service service;
        AvahiServiceResolver* resolver = nullptr;
    };
    // At most FoundHosts' bound of them at once.
    std::vector<std::unique_ptr<Resolving>> resolving;

    template <typename Change>
    void change(Change change) {
        // The mutex is not recursive: a change must not call change() again, and no caller may
        // already hold the lock.
        std::lock_guard<std::mutex> guard(shared.mutex);
        change(shared.hosts);
        shared.changed.notify_all();
    }

    void end(const Service& service) {
        const auto found = std::find_if(resolving.begin(), resolving.end(),
                                        [&](const auto& r) { return r->service == service; });
        // Nothing is under way for a service that was answered before it was removed, or was still
        // waiting.
        if (found == resolving.end()) return;
        // The resolver goes before its context, so no callback can arrive with an erased one.
        if ((*found)->resolver != nullptr) avahi_service_resolver_free((*found)->resolver);
        resolving.erase(found);
    }

    // Starts what FoundHosts asks to resolve, gives up what took too long.
    void schedule() {
        FoundHosts::Work work;
        {
            // The work is copied out and the lock released, because change() below takes it again.
            std::lock_guard<std::mutex> guard(shared.mutex);
            work = shared.hosts.work();
        }
        for (const Service& service : work.cancel) end(service);
        for (const Service& service : work.start) {
            auto r = std::make_unique<Resolving>(Resolving{this, service});
            r->resolver = avahi_service_resolver_new(
                client, interfaceOf(service.where), protocolOf(service.where), service.name.c_str(),
                shared.type.c_str(), nullptr, protocolOf(service.where), AvahiLookupFlags(0),
                resolved, r.get());
            if (r->resolver == nullptr) {
                // No callback will come for this one. Without the report it would hold one of the
                // resolving places until its time ran out.
                change([&](FoundHosts& hosts) { hosts.failed(service); });
                continue;
            }
            resolving.push_back(std::move(r));
        }
    }

    static void resolved(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char*, const char*, const char*,
                         const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
                         AvahiLookupResultFlags, void* context) {
        auto* r = static_cast<Resolving*>(context);
        Browsing& self = *r->owner;
        // A copy, because end() below destroys r while the name is still needed.
        const Service service = r->service;
        if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
            const Resolution answer{addressOf(*address, interface), port, false};
            self.change([&](FoundHosts& hosts) { hosts.resolved(service, answer); });
        } else {
            self.change([&](FoundHosts& hosts) { hosts.failed(service); });
        }
        // One answer is all it is asked for: freed here, as Avahi allows.
        self.end(service);
        // The answer freed a place, so the next waiting service starts now instead of at the
        // loop's next periodic call.
        self.schedule();
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char*, const char*,
                        AvahiLookupResultFlags flags, void* context) {
        auto& self = *static_cast<Browsing*>(context);
        switch (event) {
            case AVAHI_BROWSER_NEW:
            case AVAHI_BROWSER_REMOVE: {
                if (name == nullptr || interface < 0) return;
                const Service service{std::string(name), whereOf(interface, protocol)};
                if (event == AVAHI_BROWSER_NEW) {
                    const bool local = (flags & AVAHI_LOOKUP_RESULT_LOCAL) != 0;
                    self.change([&](FoundHosts& hosts) { hosts.seen(service, local); });
                } else {
                    self.change([&](FoundHosts& hosts) { hosts.gone(service); });
                    // The list holds services as FoundHosts gave them out, with names cut to
                    // nameBytes. A removed name of 300 bytes must be cut to 255 as well, or its
                    // resolver would not be found.
                    self.end(Service{service.name.substr(0, FoundHosts::nameBytes), service.where});
                }
                self.schedule();
                break;
            }
            case AVAHI_BROWSER_FAILURE:
                // Only noted here, inside Avahi's own callback; the loop's periodic call acts on
                // it.
                self.failed = true;
                self.change([](FoundHosts& hosts) { hosts.clear(); });
                break;
            case AVAHI_BROWSER_ALL_FOR_NOW:
            case AVAHI_BROWSER_CACHE_EXHAUSTED: break;
        }
    }

    void clientChanged(AvahiClient* running, AvahiClientState state) {
        // The running client is taken from the argument, as Avahi can report this state before the
        // call creating the client has returned. A repeated report keeps the browser already
        // there.
        if (state == AVAHI_CLIENT_S_RUNNING && browser == nullptr) {
            client = running;
            browser = avahi_service_browser_new(running, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                shared.type.c_str(), nullptr, AvahiLookupFlags(0),
                                                browsed, this);
            if (browser == nullptr) failed = true;
        } else if (state == AVAHI_CLIENT_FAILURE) {
            // The daemon went: what it had found goes too. The client frees its own objects,
            // and a new one browses anew once a daemon runs again (avahi_loop.h).
            client = nullptr;
            browser = nullptr;
            // The pointers are cleared so that neither end() nor the cleanup in runBrowsing()
            // frees a resolver the client frees itself.
            for (auto& r : resolving) r->resolver = nullptr;
            resolving.clear();
            change([](FoundHosts& hosts) { hosts.clear(); });
        }
    }
};

}  // namespace

void runBrowsing(const std::shared_ptr<HostBrowser::Shared>& shared) {
    Browsing browsing(*shared);
    AvahiLoop loop(*shared, [&](AvahiClient* client, AvahiClientState state) {
        browsing.clientChanged(client, state);
    });
    loop.run(100, [&] {
        if (browsing.failed) return loop.fail();
        // Resolutions that took too long are given up even when nothing else happens.
        if (browsing.browser != nullptr) browsing.schedule();
    });
    // These are freed while the loop is still in scope. It is declared after browsing, so it is
    // destroyed first, and its callbacks never outlive the object they refer to.
    for (auto& r : browsing.resolving)
        if (r->resolver != nullptr) avahi_service_resolver_free(r->resolver);
    browsing.resolving.clear();
    if (browsing.browser != nullptr) avahi_service_browser_free(browsing.browser);
}

}  // namespace discovery
