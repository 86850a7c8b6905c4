#include "kit/redraw_lock.h"

#include <cstdint>
#include <mutex>

#include "kit/clock.h"
#include "kit/kit_state.h"
#include "kit/presenter.h"
#include "kit/tx.h"
#include "platform/win_keys.h"

namespace {

constexpr std::int64_t kFrameIntervalUs = 10'000;

// Guarded by the kit's lock.
int lockCount = 0;
// Releases to zero keep to a grid 10 ms apart: each has its deadline, 10 ms after the one
// before, whatever the frame in between cost.
bool paced = false;
std::int64_t nextReleaseUs = 0;

struct PauseLog {
    std::mutex mutex;
    std::vector<int> delays;
    std::function<void(int, int)> hook;
};
PauseLog& pauseLog() {
    static PauseLog* state = new PauseLog;
    return *state;
}

// When the coming release may present: its deadline on the grid when it releases to zero,
// otherwise now. A deadline more than one interval ahead means the clock went backwards
// (virtual and real clock switched): no wait.
std::int64_t paceDeadlineUs() {
    EnterCriticalSection(&kit().lock);
    const std::int64_t now = kitclock::nowUs();
    std::int64_t deadline = now;
    if (lockCount == 1 && paced && nextReleaseUs - now <= kFrameIntervalUs) deadline = nextReleaseUs;
    LeaveCriticalSection(&kit().lock);
    return deadline;
}

// After a release to zero: the next deadline is one interval on. A frame that ran a whole
// interval late (a long wait for the peer, a pause) starts the grid afresh instead of letting
// the frames after it run unpaced to catch up.
void advanceGrid() {
    const std::int64_t now = kitclock::nowUs();
    const bool afresh = !paced || now - nextReleaseUs >= kFrameIntervalUs ||
                        nextReleaseUs - now > kFrameIntervalUs;
    nextReleaseUs = afresh ? now + kFrameIntervalUs : nextReleaseUs + kFrameIntervalUs;
    paced = true;
}

}  // namespace

int kitRedrawLockCountLocked() { return lockCount; }

int txRaiseRedrawLock() {
    KitOperation operation("txRaiseRedrawLock", CanvasWrites::Tracked);
    if (lockCount++ == 0) {
        kitPresentLocked();
        keysFrameBegan();
    }
    return lockCount;
}

int txReleaseRedrawLock() {
    kitRequireReady("txReleaseRedrawLock");
    // Paced outside the lock: the window thread must not wait for the program's pacing.
    kitclock::sleepUntilUs(paceDeadlineUs());
    KitOperation operation("txReleaseRedrawLock", CanvasWrites::Tracked);
    if (lockCount == 0) return 0;
    if (--lockCount == 0) {
        kitPresentLocked();
        advanceGrid();
        keysFrameEnded();
    }
    return lockCount;
}

void txPauseWithRedraw(int delayMs) {
    {
        KitOperation operation("txPauseWithRedraw", CanvasWrites::Tracked);
        kitPresentLocked();
    }
    kitclock::sleepMs(delayMs);
    {
        KitOperation operation("txPauseWithRedraw", CanvasWrites::Tracked);
        kitPresentLocked();
        // A paused screen such as the splash has its frames between pauses.
        if (lockCount == 0) keysFrameEnded();
    }
    std::function<void(int, int)> hook;
    int index = 0;
    {
        PauseLog& log = pauseLog();
        std::lock_guard<std::mutex> guard(log.mutex);
        index = int(log.delays.size());
        log.delays.push_back(delayMs);
        hook = log.hook;
    }
    if (hook) hook(index, delayMs);
}

std::vector<int> kitPauses() {
    PauseLog& log = pauseLog();
    std::lock_guard<std::mutex> guard(log.mutex);
    return log.delays;
}

void kitClearPauses() {
    PauseLog& log = pauseLog();
    std::lock_guard<std::mutex> guard(log.mutex);
    log.delays.clear();
}

void kitSetPauseHook(std::function<void(int index, int delayMs)> hook) {
    PauseLog& log = pauseLog();
    std::lock_guard<std::mutex> guard(log.mutex);
    log.hook = std::move(hook);
}
