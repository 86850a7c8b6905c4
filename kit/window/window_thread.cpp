// The window thread's event loop and its life: started by txCreateWindow, it opens the window,
// then handles events, jobs and frames until the window is taken down or the process ends. See
// kit/window/window_thread_state.h for the files it is made of.
#include "kit/window/window_thread.h"

#include <SDL.h>

#include <chrono>
#include <mutex>
#include <string>

#include "kit/boxes/box_host.h"
#include "kit/canvas/canvas_damage.h"
#include "kit/canvas/canvas_state.h"
#include "kit/core/kit_lock.h"
#include "kit/frame/frame_listener.h"
#include "kit/window/window_events.h"
#include "kit/window/window_surface.h"
#include "kit/window/window_thread_state.h"
#include "kit/window/x11_upload.h"

namespace windowthread {

ThreadState& state() {
    static ThreadState* s = new ThreadState;
    return *s;
}

}  // namespace windowthread

using namespace windowthread;

namespace {

// True when handling it may have talked to the display (input only updates our own state).
bool handle(const SDL_Event& event) {
    ThreadState& s = state();
    const Uint32 first = s.firstEvent;
    if (first != 0 && event.type == first + kFenceEvent) {
        reachFence(*static_cast<Fence*>(event.user.data1));
        return false;
    }
    if (first != 0 && event.type == first + kDestroyEvent) {
        s.quit = true;
        return false;
    }
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) confirmClose();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED && !s.ending) {
            windowSurfaceShowAll(kitWindow().sdlWindow);
        }
        return true;
    }
    windowHandleInput(event);
    return false;
}

// The events SDL has queued, without pumping the display again for each (SDL_PollEvent does).
bool takeQueuedEvent(SDL_Event& event) {
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

void runLoop() {
    ThreadState& s = state();
    // The ticks keep to a grid 10 ms apart from the thread's start; the thread wakes for one
    // only when a tick was asked for (windowThreadPresentSoon), so a program that presents its
    // own frames, or draws nothing, costs the thread no wake-ups.
    const Uint64 gridStart = SDL_GetTicks64();
    bool tickDue = false;
    Uint64 nextTick = 0;
    Uint64 lastTickAt = 0;
    bool displayUsed = true;  // since the last pump
    while (!s.quit) {
        SDL_Event event;
        while (!s.quit && takeQueuedEvent(event)) displayUsed |= handle(event);
        displayUsed |= runJobs();
        const Uint64 now = SDL_GetTicks64();
        if (!tickDue && s.tickWanted) {
            tickDue = true;
            nextTick = tickAfterAsk(now, gridStart, lastTickAt);
        }
        if (tickDue && now >= nextTick) {
            tickDue = false;
            // Cleared before the presentation looks: what is drawn after this asks anew.
            s.tickWanted = false;
            lastTickAt = now;
            presentOnTick();
        }
        if (showPendingFrame()) displayUsed |= x11UploadLeftEvents();
        if (s.quit) break;
        if (!tickDue && s.tickWanted) continue;  // asked for while presenting
        const Uint64 later = SDL_GetTicks64();
        displayUsed = waitForWork(!tickDue            ? kIdleWaitMs
                                  : later >= nextTick ? 0
                                                      : int(nextTick - later),
                                  displayUsed, true);
    }
}

// The window could not be made. The program's thread shows why in a box and ends the process;
// until then the thread keeps taking jobs with SDL up, so that box is shown here, by the thread
// that owns SDL, and never races SDL_Quit.
void serveAfterFailure() {
    ThreadState& s = state();
    const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (kitWindow().sdlWindow != nullptr) SDL_HideWindow(kitWindow().sdlWindow);
    while (!s.quit) {
        SDL_Event event;
        if (video) {
            // Only our own events (fences, the end): there is no window to serve.
            if (SDL_WaitEventTimeout(&event, int(kFrameIntervalMs)) == 1 && isOwnEvent(event)) {
                handle(event);
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameIntervalMs));
        }
        runJobs();
    }
}

void threadMain(bool fullScreen, int width, int height) {
    ThreadState& s = state();
    const bool up = setUp(fullScreen, width, height);
    if (up) {
        runLoop();
    } else {
        serveAfterFailure();
    }
    canvasState().ready = false;
    stopServing();
    // At the process's end without anyone waiting, leave SDL alone: the process is going.
    if (s.tearDown) takeDown();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.finished = true;
    // A later thread may be given the same id.
    s.id = std::thread::id();
    s.changed.notify_all();
}

}  // namespace

void windowThreadWaitForWork(int timeoutMs) { waitForWork(timeoutMs, true, false); }

void windowThreadBesideBox(const SDL_Event* event) {
    ThreadState& s = state();
    // Frames handed over while a box is up are still shown, once the window is.
    const bool windowUp = canvasState().ready && kitWindow().sdlWindow != nullptr;
    if (event == nullptr) {
        if (windowUp) showPendingFrame();
        return;
    }
    if (isOwnEvent(*event)) {
        handle(*event);  // fences must not wait for the box
    } else if (event->type == SDL_KEYUP || event->type == SDL_MOUSEBUTTONUP) {
        windowHandleInput(*event);
    } else if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_EXPOSED &&
               windowUp && !s.ending) {
        windowSurfaceShowAll(kitWindow().sdlWindow);
    }
}

TxWindow& kitWindow() {
    static TxWindow* window = new TxWindow;
    return *window;
}

namespace {

// What the window thread is to the rest of the kit, registered before it starts: the thread the
// boxes are shown on, the listener of the frames, and of what is drawn outside them.
const BoxHost kBoxHost{windowThreadRun, onWindowThread, windowThreadWaitForWork,
                       windowThreadBesideBox, [] { return kitWindow().sdlWindow; }};
const FrameListener kFrameListener{windowThreadWake, windowThreadProgramSleepsUntil};

}  // namespace

std::thread windowThreadStart(bool fullScreen, int width, int height) {
    kitSetBoxHost(&kBoxHost);
    kitListenToFrames(&kFrameListener);
    kitOnDrawingOutsideFrames(windowThreadPresentSoon);
    ThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.serving = true;
    std::thread thread(threadMain, fullScreen, width, height);
    s.id = thread.get_id();
    return thread;
}

bool windowThreadFailed() {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().failed;
}

std::string windowThreadError() {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().error;
}

bool windowThreadAsking() { return state().asking; }

bool onWindowThread() {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().id == std::this_thread::get_id();
}

long windowThreadWakeUps() { return state().wakeUps; }

std::uint32_t windowThreadWindowId() { return state().windowId; }

void windowThreadDestroy() {
    ThreadState& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (s.finished || s.displayLost || s.id == std::this_thread::get_id()) return;
    }
    s.quit = true;
    pushOwnEvent(kDestroyEvent);
    std::unique_lock<std::mutex> held(s.mutex);
    s.changed.wait(held, [&] { return s.finished; });
}

bool windowThreadEndOfProcess(bool waitForThread) {
    ThreadState& s = state();
    s.ending = true;
    // A presentation under way finishes before the caller goes on to tear the process down,
    // but within a bound: this runs from the C runtime's exit handlers, and on Windows the
    // runtime holds its exit lock meanwhile, which a presentation waits for when it makes a
    // static on its way (the first console text's font, say) and registers it for the exit.
    // Waiting for the kit's lock without end would then never end.
    const auto givenUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool entered = TryEnterCriticalSection(&kitLock()) != 0;
    while (!entered && std::chrono::steady_clock::now() < givenUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        entered = TryEnterCriticalSection(&kitLock()) != 0;
    }
    if (entered) LeaveCriticalSection(&kitLock());
    std::unique_lock<std::mutex> held(s.mutex);
    if (s.finished) return true;
    // A thread stopped for good with the display is not waited for.
    if (s.id == std::this_thread::get_id() || s.displayLost) return false;
    // Without a waiter the thread only leaves its loop: SDL is left as it is while the
    // process goes.
    if (!waitForThread) s.tearDown = false;
    s.quit = true;
    held.unlock();
    pushOwnEvent(kDestroyEvent);
    if (!waitForThread) return false;
    held.lock();
    return s.changed.wait_for(held, std::chrono::seconds(2), [&] { return s.finished; });
}
