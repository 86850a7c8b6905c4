#include "discovery/avahi_loop.h"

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
    // No daemon (or no system bus) fails here at once; the daemon's answers come in the loop.
    int error = 0;
    client_ = avahi_client_new(avahi_simple_poll_get(poll_), AvahiClientFlags(0), clientChanged,
                               this, &error);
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

void AvahiLoop::clientChanged(AvahiClient* client, AvahiClientState state, void* self) {
    auto* loop = static_cast<AvahiLoop*>(self);
    if (state == AVAHI_CLIENT_FAILURE) loop->failed_ = true;
    loop->onState_(client, state);
}

void AvahiLoop::run(int sliceMs, const std::function<void()>& eachTurn) {
    if (client_ == nullptr) return;
    while (!thread_.stop && !failed_) {
        if (avahi_simple_poll_iterate(poll_, sliceMs) != 0) break;
        eachTurn();
    }
}

}  // namespace discovery
