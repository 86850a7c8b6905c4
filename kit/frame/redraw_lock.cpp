#include "kit/frame/redraw_lock.h"

#include <cstdint>
#include <mutex>

#include "kit/canvas/kit_operation.h"
#include "kit/core/clock.h"
#include "kit/frame/frame_listener.h"
#include "kit/frame/presenter.h"
#include "kit/tx.h"
#include "platform/win_keys.h"

namespace {

constexpr std::int64_t kFrameIntervalUs = 10'000;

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

// How long a release to zero waits after its presentation: until its deadline on the grid. A
// deadline more than one interval ahead means the clock went backwards (virtual and real clock
// switched): no wait. The caller holds the kit's lock.
std::int64_t paceDeadlineUs() {
    const std::int64_t now = kitclock::nowUs();
    if (paced && nextReleaseUs - now <= kFrameIntervalUs) return nextReleaseUs;
    return now;
}

// After a release to zero has waited: the next deadline is one interval on. A frame that ran a
// whole interval late (a long wait for the peer, a pause) starts the grid afresh instead of
// letting the frames after it run unpaced to catch up.
void advanceGrid() {
    KitLockHeld held;
    const std::int64_t now = kitclock::nowUs();
    const bool afresh =
        !paced || now - nextReleaseUs >= kFrameIntervalUs || nextReleaseUs - now > kFrameIntervalUs;
    nextReleaseUs = afresh ? now + kFrameIntervalUs : nextReleaseUs + kFrameIntervalUs;
    paced = true;
}

}  // namespace

int kitRedrawLockCountLocked() { return canvasState().redrawLockCount; }

int txRaiseRedrawLock() {
    KitOperation operation("txRaiseRedrawLock", CanvasWrites::Tracked);
    int& lockCount = canvasState().redrawLockCount;
    if (lockCount++ == 0) {
        kitPresentLocked();
        keysFrameBegan();
    }
    return lockCount;
}

int txReleaseRedrawLock() {
    std::int64_t deadlineUs = 0;
    int count = 0;
    {
        KitOperation operation("txReleaseRedrawLock", CanvasWrites::Tracked);
        int& lockCount = canvasState().redrawLockCount;
        if (lockCount == 0) return 0;
        count = --lockCount;
        if (count != 0) return count;
        deadlineUs = paceDeadlineUs();
        // Said before the frame goes out, so that the window thread, woken for it, already
        // knows to leave the display's input until the next frame is nearly due.
        if (!kitclock::isVirtual()) kitTellProgramSleepsUntil(deadlineUs);
        // The finished frame is shown at once; the wait for the deadline comes after it, so
        // the pacing delays the next frame, never the showing of this one.
        kitPresentLocked();
        keysFrameEnded();
    }
    // Paced outside the lock: the window thread must not wait for the program's pacing.
    kitclock::sleepUntilUs(deadlineUs);
    advanceGrid();
    return count;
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
        if (canvasState().redrawLockCount == 0) keysFrameEnded();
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
