// The Avahi client on a discovery thread: a simple poll of the thread's own, iterated in short
// slices until the thread is asked to stop (or the client fails); the owner's stop wakes it at
// once. A daemon not running yet is waited for, and one that goes away (restarted, say) is
// connected to again: the owner hears AVAHI_CLIENT_FAILURE, drops what it made on the old
// client (freed with it), and makes it anew on the next AVAHI_CLIENT_S_RUNNING. Linux only.
#pragma once

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>

#include <functional>

#include "discovery/discovery_thread.h"

namespace discovery {

class AvahiLoop {
public:
    // `onState` is called for each state of the client, from avahi_client_new on (before it
    // returns) and then from iterate().
    AvahiLoop(DiscoveryThread& thread, std::function<void(AvahiClient*, AvahiClientState)> onState);
    ~AvahiLoop();
    AvahiLoop(const AvahiLoop&) = delete;
    AvahiLoop& operator=(const AvahiLoop&) = delete;

    // The client (null: no system bus to reach a daemon through).
    AvahiClient* client() const { return client_; }
    // Runs the loop until asked to stop or the client has failed for good, calling `eachTurn`
    // after every slice of at most `sliceMs`.
    void run(int sliceMs, const std::function<void()>& eachTurn);
    // The loop ends (its owner cannot go on).
    void fail() { failed_ = true; }

private:
    static void clientChanged(AvahiClient* client, AvahiClientState state, void* self);
    void connect();
    DiscoveryThread& thread_;
    std::function<void(AvahiClient*, AvahiClientState)> onState_;
    AvahiSimplePoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    bool failed_ = false;
    bool reconnect_ = false;  // the daemon went: a new client at the next turn
};

}  // namespace discovery
