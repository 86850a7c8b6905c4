/*
 * Passes frame events on to one registered listener; with none, telling does nothing.
 */
#include "kit/frame/frame_listener.h"

#include <atomic>

namespace {
std::atomic<const FrameListener*> listening{nullptr};
}  // namespace

void kitListenToFrames(const FrameListener* listener) {
    // Pairs with the acquire loads below: a thread that sees the pointer also sees the fields
    // filled in before it was registered.
    listening.store(listener, std::memory_order_release);
}

void kitTellFrameHandedOver() {
    if (const FrameListener* listener = listening.load(std::memory_order_acquire)) {
        listener->handedOver();
    }
}

void kitTellProgramSleepsUntil(std::int64_t frameDueUs) {
    if (const FrameListener* listener = listening.load(std::memory_order_acquire)) {
        listener->programSleepsUntil(frameDueUs);
    }
}
