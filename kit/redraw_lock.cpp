#include "kit/redraw_lock.h"

#include <cstdint>
#include <mutex>

#include "kit/clock.h"
#include "kit/kit_state.h"
#include "kit/presenter.h"
#include "kit/tx.h"

namespace {

constexpr std::int64_t kFrameIntervalMs = 10;

// Guarded by the kit's lock.
int lockCount = 0;
bool releasedBefore = false;
std::int64_t lastReleaseMs = 0;

struct PauseLog {
    std::mutex mutex;
    std::vector<int> delays;
    std::function<void(int, int)> hook;
};
PauseLog& pauseLog() {
    static PauseLog* state = new PauseLog;
    return *state;
}

// How long a release to zero must still wait so that such presentations are 10 ms apart.
// A clock that went backwards (virtual and real clock switched) asks for no wait.
std::int64_t paceWaitMs() {
    EnterCriticalSection(&kit().lock);
    std::int64_t waitMs = 0;
    if (lockCount == 1 && releasedBefore) {
        const std::int64_t sinceMs = kitclock::nowMs() - lastReleaseMs;
        if (sinceMs >= 0 && sinceMs < kFrameIntervalMs) waitMs = kFrameIntervalMs - sinceMs;
    }
    LeaveCriticalSection(&kit().lock);
    return waitMs;
}

}  // namespace

int kitRedrawLockCountLocked() { return lockCount; }

int txRaiseRedrawLock() {
    KitOperation operation("txRaiseRedrawLock", CanvasWrites::Tracked);
    if (lockCount++ == 0) kitPresentLocked();
    return lockCount;
}

int txReleaseRedrawLock() {
    kitRequireReady("txReleaseRedrawLock");
    // Paced outside the lock: the window thread must not wait for the program's pacing.
    kitclock::sleepMs(paceWaitMs());
    KitOperation operation("txReleaseRedrawLock", CanvasWrites::Tracked);
    if (lockCount == 0) return 0;
    if (--lockCount == 0) {
        kitPresentLocked();
        releasedBefore = true;
        lastReleaseMs = kitclock::nowMs();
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
