// What other threads hand the window thread: jobs it runs (message boxes), fences it reaches
// once the events before them are handled, and frames, which it uploads as they come and, for
// drawing outside frames, presents on its tick.
#include <mutex>

#include "kit/console/end_signal.h"
#include "kit/core/clock.h"
#include "kit/core/kit_lock.h"
#include "kit/frame/presenter.h"
#include "kit/frame/redraw_lock.h"
#include "kit/window/window_surface.h"
#include "kit/window/window_thread.h"
#include "kit/window/window_thread_state.h"

namespace windowthread {

namespace {
// While the program sleeps to its next frame, the display's input is taken this long before the
// frame is due: time for the thread to wake and take it. Input arriving later is taken as it
// comes, as at any other time.
constexpr std::int64_t kInputTakenAheadUs = 1000;
}  // namespace

bool isOwnEvent(const SDL_Event& event) {
    const Uint32 first = state().firstEvent;
    return first != 0 && event.type >= first && event.type < first + kEventCount;
}

bool pushOwnEvent(EventOffset offset, void* data) {
    const Uint32 first = state().firstEvent;
    if (first == 0) return false;
    SDL_Event event{};
    event.type = first + offset;
    event.user.data1 = data;
    if (SDL_PushEvent(&event) != 1) return false;
    wakeForOwnEvent();
    return true;
}

bool runJobs() {
    ThreadState& s = state();
    std::unique_lock<std::mutex> held(s.mutex);
    bool ran = false;
    while (!s.jobs.empty()) {
        ran = true;
        Job* job = s.jobs.front();
        s.jobs.pop_front();
        s.running = job;
        held.unlock();
        (*job->run)();
        held.lock();
        s.running = nullptr;
        job->done = true;
        s.changed.notify_all();
    }
    return ran;
}

void stopServing() {
    ThreadState& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.serving = false;
    }
    runJobs();
}

bool takeUpDisplayLoss() {
    if (!endRequestsCaught()) return false;
    ThreadState& s = state();
    s.ending = true;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.displayLost = true;
        s.serving = false;
        // Their callers go on; a box that was to be shown reaches no one now.
        for (Job* job : s.jobs) job->done = true;
        s.jobs.clear();
        if (s.running != nullptr) s.running->done = true;
        s.changed.notify_all();
    }
    requestEnd(EndRequest::DisplayLost);
    return true;
}

void reachFence(Fence& fence) {
    ThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    fence.done = true;
    s.changed.notify_all();
}

bool showPendingFrame() {
    if (state().ending) return false;
    return windowSurfaceShowPending(kitWindow().sdlWindow);
}

// While the redraw lock is released, what was drawn is presented on the next tick of a 10 ms
// grid: drawing outside a frame shows within 10 ms, and a screen that draws without the lock is
// shown at most 100 times a second.
void presentOnTick() {
    KitLockHeld held;
    if (!state().ending && !kitLock().deleted && kitRedrawLockCountLocked() == 0)
        kitPresentLocked();
}

}  // namespace windowthread

using namespace windowthread;

bool windowThreadRun(const std::function<void()>& job) {
    ThreadState& s = state();
    Job handed{&job};
    std::unique_lock<std::mutex> held(s.mutex);
    if (!s.serving || s.id == std::this_thread::get_id()) return false;
    s.jobs.push_back(&handed);
    held.unlock();
    pushOwnEvent(kWakeEvent);
    held.lock();
    s.changed.wait(held, [&] { return handed.done; });
    return true;
}

void windowThreadFence() {
    ThreadState& s = state();
    Fence fence;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (!s.serving || s.id == std::this_thread::get_id()) return;
    }
    if (!pushOwnEvent(kFenceEvent, &fence)) return;
    std::unique_lock<std::mutex> held(s.mutex);
    s.changed.wait(held, [&] { return fence.done || s.finished || s.displayLost; });
}

void windowThreadProgramSleepsUntil(std::int64_t frameDueUs) {
    const std::int64_t quietUntil = frameDueUs - kInputTakenAheadUs;
    // Nothing to gain from a sleep shorter than the wake it would spare.
    if (quietUntil - kitclock::realNowUs() < kInputTakenAheadUs) return;
    state().displayQuietUntilUs = quietUntil;
}
