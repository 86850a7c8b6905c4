// Two copies linked through a delaying forwarder, as two homes far apart are.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "delay_forwarder.h"
#include "link/drawing_port.h"
#include "linked_pair.h"

namespace e2e {

// Links `pair` with the joiner reaching the host through `forwarder`: it listens on the drawing
// port in the joiner's namespace and relays to the host's once the joiner connects, which it
// waits for up to `timeoutMs`.
inline void linkThroughForwarder(LinkedPair& pair, DelayForwarder& forwarder, int timeoutMs) {
    ASSERT_TRUE(forwarder.listenIn(pair.join().program().pid(), DrawingPort));
    std::atomic<bool> forwarding{false};
    {
        std::jthread linker([&] {
            forwarding = forwarder.linkTo(pair.host().program().pid(), DrawingPort, timeoutMs);
        });
        ASSERT_NO_FATAL_FAILURE(pair.link());
    }
    ASSERT_TRUE(forwarding);
}

}  // namespace e2e
