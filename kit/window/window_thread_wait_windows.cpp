// The window thread's sleep on Windows: in SDL's own event wait. A wake is an event of ours
// pushed to SDL's queue, which ends that wait.
#include <algorithm>

#include "kit/window/window_thread.h"
#include "kit/window/window_thread_state.h"

namespace windowthread {

// Sleeping until woken, a test process here hung at its end, the thread never woken: the
// thread still looks once a tick.
const int kIdleWaitMs = int(kFrameIntervalMs);

// The pushed event is the wake.
void wakeForOwnEvent() {}

// The thread looks once a tick, so an ask is seen up to a tick late: shown at once, but never
// sooner than a tick after the last one. Any event ends SDL's wait early, and without that
// spacing a burst of them would present on each.
Uint64 tickAfterAsk(Uint64 nowMs, Uint64 /*gridStartMs*/, Uint64 lastTickMs) {
    return std::max(nowMs, lastTickMs + kFrameIntervalMs);
}

bool waitForWork(int timeoutMs, bool /*displayUsed*/, bool /*mayWaitForFrame*/) {
    // Leaves the event in the queue for the loop's own polling.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
    ++state().wakeUps;
    return false;
}

}  // namespace windowthread

void windowThreadWake() { windowthread::pushOwnEvent(windowthread::kWakeEvent); }

// The thread looks every tick anyway (see kIdleWaitMs): the ask alone is enough, and no SDL
// call is made from whatever thread drew or wrote.
void windowThreadPresentSoon() { windowthread::state().tickWanted = true; }
