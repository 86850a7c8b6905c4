#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "discovery/avahi_loop.h"
#include "discovery/discovery_thread.h"
#include "discovery/found_hosts.h"

namespace discovery {
namespace {

// A name taken by others on the network is renamed at most this often ("#2", "#3", ...).
constexpr int maxRenames = 30;

std::string machineName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "this machine";
    return name;
}

struct Publishing {
    explicit Publishing(Announcement::Shared& shared) : shared(shared) {}
    Announcement::Shared& shared;
    AvahiEntryGroup* group = nullptr;
    std::string name;
    int renames = 0;
    bool failed = false;

    void unavailable() {
        failed = true;
        shared.set(Announced::Unavailable);
    }

    // The next of the DNS-SD system's alternatives: "Quillo on alice #2", "#3", ...
    bool rename() {
        if (++renames > maxRenames) return false;
        char* alternative = avahi_alternative_service_name(name.c_str());
        if (alternative == nullptr) return false;
        name = alternative;
        avahi_free(alternative);
        return true;
    }

    void add(AvahiClient* client) {
        if (name.empty()) {
            const char* host = avahi_client_get_host_name(client);
            name = serviceName(shared.prefix, host != nullptr ? host : machineName());
        }
        if (group == nullptr) group = avahi_entry_group_new(client, groupChanged, this);
        if (group == nullptr) return unavailable();
        for (;;) {
            const int added = avahi_entry_group_add_service(
                group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name.c_str(),
                shared.type.c_str(), nullptr, nullptr, shared.port, nullptr);
            if (added == AVAHI_OK) break;
            // Taken by another program on this machine: the next name at once.
            if (added != AVAHI_ERR_COLLISION || !rename()) return unavailable();
        }
        if (avahi_entry_group_commit(group) != AVAHI_OK) unavailable();
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
        auto* publishing = static_cast<Publishing*>(self);
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                publishing->shared.set(Announced::Yes, publishing->name);
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                // Another host on the network has the name: its alternative, announced anew.
                publishing->shared.set(Announced::Starting);
                avahi_entry_group_reset(group);
                if (!publishing->rename()) return publishing->unavailable();
                publishing->add(avahi_entry_group_get_client(group));
                break;
            case AVAHI_ENTRY_GROUP_FAILURE: publishing->unavailable(); break;
            case AVAHI_ENTRY_GROUP_UNCOMMITED:
            case AVAHI_ENTRY_GROUP_REGISTERING: break;
        }
    }

    void clientChanged(AvahiClient* client, AvahiClientState state) {
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                if (group == nullptr || avahi_entry_group_is_empty(group)) add(client);
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                // The daemon's own host name is being settled: announced again once it runs.
                if (group != nullptr) avahi_entry_group_reset(group);
                shared.set(Announced::Starting);
                break;
            case AVAHI_CLIENT_FAILURE:
                // The daemon went, and the service with it; the group went with the client.
                group = nullptr;
                // A daemon restarted is waited for, and the service announced again on it.
                if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED)
                    shared.set(Announced::Starting);
                else
                    unavailable();
                break;
            case AVAHI_CLIENT_CONNECTING: break;
        }
    }
};

}  // namespace

void runAnnouncement(const std::shared_ptr<Announcement::Shared>& shared) {
    Publishing publishing(*shared);
    AvahiLoop loop(*shared, [&](AvahiClient* client, AvahiClientState state) {
        publishing.clientChanged(client, state);
    });
    if (loop.client() == nullptr) return shared->set(Announced::Unavailable);
    loop.run(200, [&] {
        if (publishing.failed) loop.fail();
    });
    // Freeing the group takes the service off the network (the daemon says goodbye for it).
    if (publishing.group != nullptr) avahi_entry_group_free(publishing.group);
}

}  // namespace discovery
