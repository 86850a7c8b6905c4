// The Avahi client on a discovery thread: a simple poll of the thread's own, iterated in short
// slices until the thread is asked to stop (or the client fails); the owner's stop wakes it at
// once. Linux only.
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

    // The client, once connected to the daemon (null: no daemon, or it went).
    AvahiClient* client() const { return client_; }
    // Runs the loop until asked to stop or the client has failed, calling `eachTurn` after
    // every slice of at most `sliceMs`.
    void run(int sliceMs, const std::function<void()>& eachTurn);
    // The client failed (the daemon went away): the loop ends.
    void fail() { failed_ = true; }

private:
    static void clientChanged(AvahiClient* client, AvahiClientState state, void* self);
    DiscoveryThread& thread_;
    std::function<void(AvahiClient*, AvahiClientState)> onState_;
    AvahiSimplePoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    bool failed_ = false;
};

}  // namespace discovery
