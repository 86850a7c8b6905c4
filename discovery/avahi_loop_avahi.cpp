#include "discovery/avahi_loop.h"

#include <avahi-common/error.h>

#include <mutex>

namespace discovery {

namespace {
void wakePoll(void* poll) { avahi_simple_poll_wakeup(static_cast<AvahiSimplePoll*>(poll)); }
}  // namespace

AvahiLoop::AvahiLoop(DiscoveryThread& thread,
                     std::function<void(AvahiClient*, AvahiClientState)> onState)
    : thread_(thread), onState_(std::move(onState)), poll_(avahi_simple_poll_new()) {
    if (poll_ == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(thread_.mutex);
        thread_.wake = wakePoll;
        thread_.wakeContext = poll_;
    }
    connect();
}

AvahiLoop::~AvahiLoop() {
    if (client_ != nullptr) avahi_client_free(client_);
    if (poll_ == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(thread_.mutex);
        thread_.wake = nullptr;
        thread_.wakeContext = nullptr;
    }
    avahi_simple_poll_free(poll_);
}

void AvahiLoop::connect() {
    // Without a daemon on the bus the client waits for one (AVAHI_CLIENT_CONNECTING); without a
    // system bus at all it fails here at once.
    int error = 0;
    client_ = avahi_client_new(avahi_simple_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientChanged,
                               this, &error);
}

void AvahiLoop::clientChanged(AvahiClient* client, AvahiClientState state, void* self) {
    auto* loop = static_cast<AvahiLoop*>(self);
    if (state == AVAHI_CLIENT_FAILURE) {
        // A daemon that went away may come back; any other failure is final.
        if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED)
            loop->reconnect_ = true;
        else
            loop->failed_ = true;
    }
    loop->onState_(client, state);
}

void AvahiLoop::run(int sliceMs, const std::function<void()>& eachTurn) {
    while (client_ != nullptr && !thread_.stop && !failed_) {
        if (avahi_simple_poll_iterate(poll_, sliceMs) != 0) break;
        if (reconnect_) {
            // Not from within the client's own callback: freed and made anew here.
            reconnect_ = false;
            avahi_client_free(client_);
            client_ = nullptr;
            connect();
        }
        eachTurn();
    }
}

}  // namespace discovery
