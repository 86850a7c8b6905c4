#include "kit/window/window_thread.h"

#include <SDL.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "kit/boxes/box_host.h"
#include "kit/core/clock.h"
#include "kit/console/console.h"
#include "kit/window/display_connection.h"
#include "kit/canvas/canvas_state.h"
#include "kit/core/kit_lock.h"
#include "kit/boxes/message_box.h"
#include "kit/frame/frame_listener.h"
#include "kit/frame/presenter.h"
#include "kit/frame/redraw_lock.h"
#include "kit/boxes/win_messagebox.h"
#include "kit/window/window_events.h"
#include "kit/window/window_icon.h"
#include "kit/window/window_surface.h"
#include "kit/window/x11_upload.h"

namespace {

constexpr Uint64 kFrameIntervalMs = 10;
// While the program sleeps to its next frame, the display's input is taken this long before the
// frame is due: time for the thread to wake and take it. Input arriving later is taken as it
// comes, as at any other time.
constexpr std::int64_t kInputTakenAheadUs = 1000;
// How long the window thread sleeps with no tick due: until it is woken. On Windows, where a
// wake is an SDL event pushed from another thread into SDL's own wait, it still looks once a
// tick: sleeping until woken, a test process there hung at its end, the thread never woken.
#ifdef _WIN32
constexpr int kIdleWaitMs = int(kFrameIntervalMs);
#else
constexpr int kIdleWaitMs = -1;
#endif

// A job handed to the window thread; `done` is guarded by ThreadState::mutex.
struct Job {
    const std::function<void()>* run;
    bool done = false;
};

// A marker pushed behind other events; `done` is guarded by ThreadState::mutex.
struct Fence {
    bool done = false;
};

struct ThreadState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job*> jobs;
    bool serving = false;   // jobs and fences are accepted
    bool finished = false;  // the thread has ended
    bool failed = false;
    std::string error;
    std::thread::id id;

    std::atomic<bool> asking{false};  // the full-screen question waits for the user
    std::atomic<bool> quit{false};    // leave the event loop
    std::atomic<bool> ending{false};  // the process ends: present nothing more
    std::atomic<bool> tearDown{true};  // take the window down when the loop ends
    std::atomic<Uint32> firstEvent{0};  // our SDL event types, 0 until registered
    std::atomic<Uint32> windowId{0};
    // Something was drawn or written while no frame was open: the next tick presents it.
    // Without one the thread sleeps until it is woken, with no tick at all.
    std::atomic<bool> tickWanted{false};
    // Until then (kitclock::realNowUs) the program sleeps to its next frame: the thread does not
    // watch the display, and takes what it sent in one go at that moment.
    std::atomic<std::int64_t> displayQuietUntilUs{0};
    std::atomic<long> wakeUps{0};

    // The window thread sleeps in poll() on these two: `wakeFd` (an eventfd) is written by
    // the other threads when there is work (a frame, a job, an event of ours), `displayFd` is
    // the display connection (-1 without one, as on the headless driver). Waking the thread
    // costs one write, not a message through the display.
    // Windows has neither: there the thread waits in SDL's own event wait, and a wake is an
    // event of ours pushed to the queue, which ends that wait.
#ifndef _WIN32
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
    int displayFd = -1;  // window thread only
};

// Never destroyed: the thread may still run while the process ends.
ThreadState& state() {
    static ThreadState* s = new ThreadState;
    return *s;
}

enum EventOffset : Uint32 { kWakeEvent = 0, kFenceEvent = 1, kDestroyEvent = 2, kEventCount = 3 };

bool pushOwnEvent(EventOffset offset, void* data = nullptr) {
    const Uint32 first = state().firstEvent;
    if (first == 0) return false;
    SDL_Event event{};
    event.type = first + offset;
    event.user.data1 = data;
    if (SDL_PushEvent(&event) != 1) return false;
#ifndef _WIN32
    windowThreadWake();  // on Windows the pushed event is the wake
#endif
    return true;
}

// True when it ran any.
bool runJobs() {
    ThreadState& s = state();
    std::unique_lock<std::mutex> held(s.mutex);
    bool ran = false;
    while (!s.jobs.empty()) {
        ran = true;
        Job* job = s.jobs.front();
        s.jobs.pop_front();
        held.unlock();
        (*job->run)();
        held.lock();
        job->done = true;
        s.changed.notify_all();
    }
    return ran;
}

// The window thread stops taking jobs; those already handed over still run.
void stopServing() {
    ThreadState& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.serving = false;
    }
    runJobs();
}

void fail(const std::string& why) {
    ThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.failed = true;
    s.error = why;
}

bool askForWindowInstead(int width, int height) {
    ThreadState& s = state();
    const std::string question = "The display cannot switch to " + std::to_string(width) +
                                 " x " + std::to_string(height) +
                                 " full-screen. Run Quillo in a window instead?";
    s.asking = true;
    const int answer =
        kitMessageBox(&kitWindow(), question.c_str(), "Quillo", MB_YESNO | MB_ICONQUESTION);
    s.asking = false;
    return answer == IDYES;
}

// Whether the display has a mode of exactly width x height with 32-bit pixels.
bool displayHasMode(int width, int height) {
    SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) return false;
    return closest.w == width && closest.h == height && SDL_BYTESPERPIXEL(closest.format) == 4;
}

bool switchToFullScreen(SDL_Window* window, int width, int height) {
    if (!displayHasMode(width, height)) return false;
    SDL_DisplayMode mode{SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
    return SDL_SetWindowDisplayMode(window, &mode) == 0 &&
           SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

void takeDown() {
    ThreadState& s = state();
    TxWindow& window = kitWindow();
    windowSurfaceForget();
    if (window.sdlWindow != nullptr) SDL_DestroyWindow(window.sdlWindow);
    window.sdlWindow = nullptr;
    s.displayFd = -1;
    s.windowId = 0;
    s.firstEvent = 0;  // nothing may be pushed to a queue that is gone
    SDL_Quit();
}

bool setUp(bool fullScreen, int width, int height) {
    ThreadState& s = state();
    // Ctrl+C ends the console program as usual instead of becoming a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The software renderer straight to the window's framebuffer, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail(std::string("SDL could not start its video: ") + SDL_GetError());
        return false;
    }
    const Uint32 first = SDL_RegisterEvents(kEventCount);
    if (first != Uint32(-1)) s.firstEvent = first;

    TxWindow& window = kitWindow();
    window.width = width;
    window.height = height;
    window.sdlWindow = SDL_CreateWindow("Quillo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, 0);
    if (window.sdlWindow == nullptr) {
        fail(std::string("SDL could not open the window: ") + SDL_GetError());
        return false;
    }
    setWindowIcon(window.sdlWindow);
    if (fullScreen && !switchToFullScreen(window.sdlWindow, width, height)) {
        SDL_SetWindowFullscreen(window.sdlWindow, 0);
        if (!askForWindowInstead(width, height)) {
            fail("Full-screen is not available, and running in a window was declined.");
            return false;
        }
        fullScreen = false;
        SDL_SetWindowSize(window.sdlWindow, width, height);
    }
    window.fullScreen = fullScreen;
    if (fullScreen) SDL_ShowCursor(SDL_DISABLE);

    // Frames go straight into the window's own surface, in its pixel format.
    SDL_Surface* surface = SDL_GetWindowSurface(window.sdlWindow);
    if (surface == nullptr) {
        fail(std::string("SDL could not draw in the window: ") + SDL_GetError());
        return false;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window.sdlWindow);
    s.displayFd = displayConnectionOf(window.sdlWindow);
    SDL_StartTextInput();
    // The console's writes outside a frame are shown on the next tick, as drawing is.
    kitconsole::onChange(windowThreadPresentSoon);
    s.windowId = SDL_GetWindowID(window.sdlWindow);
    canvasState().ready = true;
    return true;
}

// True when a frame went to the display.
bool showPendingFrame() {
    if (state().ending) return false;
    return windowSurfaceShowPending(kitWindow().sdlWindow);
}

// While the redraw lock is released, what was drawn is presented on the next tick of a 10 ms
// grid: drawing outside a frame shows within 10 ms, and a screen that draws without the lock is
// shown at most 100 times a second.
void presentOnTick() {
    ThreadState& s = state();
    EnterCriticalSection(&kitLock());
    if (!s.ending && !kitLock().deleted && kitRedrawLockCountLocked() == 0) kitPresentLocked();
    LeaveCriticalSection(&kitLock());
}

void confirmClose() {
    // Full-screen, the window cannot be closed.
    if (kitWindow().fullScreen) return;
    const int answer = kitMessageBox(&kitWindow(), "Close the window and end Quillo?", "Quillo",
                                     MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    // Held through the end: the program's thread stops at its next kit operation instead of
    // drawing while the process tears down.
    EnterCriticalSection(&kitLock());
    std::exit(0);
}

// True when handling it may have talked to the display (input only updates our own state).
bool handle(const SDL_Event& event) {
    ThreadState& s = state();
    const Uint32 first = s.firstEvent;
    if (first != 0 && event.type == first + kFenceEvent) {
        std::lock_guard<std::mutex> guard(s.mutex);
        static_cast<Fence*>(event.user.data1)->done = true;
        s.changed.notify_all();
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

// Sleeps until another thread wakes the window thread, the display sends something, or
// timeoutMs has passed; what the display sent is in SDL's queue afterwards. Events the display
// connection has already read must be handled first: poll() would not see them. Each pump
// costs a read of the connection that mostly finds nothing, so there is one after the sleep
// only when the display woke the thread, and one before it only when the display may have been
// read since the last pump (`displayUsed`): any call that talks to the display can read its
// events off the connection on the way, uploads and window calls among them.
// With `mayWaitForFrame`, while the program sleeps to its next frame the display is not watched:
// its input is pumped once, when that sleep is nearly over (windowThreadProgramSleepsUntil).
// Returns whether the display may still hold events the thread has not pumped.
bool waitForWork(int timeoutMs, bool displayUsed, bool mayWaitForFrame) {
#ifdef _WIN32
    (void)displayUsed;
    (void)mayWaitForFrame;
    // Leaves the event in the queue for the loop's own polling.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
    ++state().wakeUps;
    return false;
#else
    ThreadState& s = state();
    const std::int64_t quietUntil =
        mayWaitForFrame && s.displayFd >= 0 ? s.displayQuietUntilUs.load() : 0;
    const std::int64_t quietLeft = quietUntil != 0 ? quietUntil - kitclock::realNowUs() : 0;
    const bool quiet = quietLeft > 0;
    if (displayUsed && !quiet) {
        SDL_PumpEvents();
        displayUsed = false;
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return displayUsed;
    pollfd sources[2] = {{s.wakeFd, POLLIN, 0}, {s.displayFd, POLLIN, 0}};
    const int displays = s.displayFd >= 0 && !quiet ? 1 : 0;
    std::int64_t waitUs = timeoutMs < 0 ? -1 : std::int64_t(timeoutMs) * 1000;  // -1: no end
    if (quiet && (waitUs < 0 || quietLeft < waitUs)) waitUs = quietLeft;
    const timespec wait{time_t(std::max<std::int64_t>(waitUs, 0) / 1'000'000),
                        long(std::max<std::int64_t>(waitUs, 0) % 1'000'000) * 1000};
    const timespec* waitFor = waitUs < 0 ? nullptr : &wait;
    const int ready = ppoll(sources, nfds_t(1 + displays), waitFor, nullptr);
    ++s.wakeUps;
    if (ready > 0 && (sources[0].revents & POLLIN) != 0) {
        std::uint64_t wakes = 0;
        if (read(s.wakeFd, &wakes, sizeof wakes) < 0) {
            // Another wait took the wake first.
        }
    }
    if (quiet) {
        if (kitclock::realNowUs() < quietUntil) return displayUsed;  // woken for something else
        // The frame is nearly due: what the display sent meanwhile, in one go.
        pollfd display{s.displayFd, POLLIN, 0};
        if (displayUsed || poll(&display, 1, 0) > 0) SDL_PumpEvents();
        return false;
    }
    if (ready > 0 && displays != 0 && sources[1].revents != 0) SDL_PumpEvents();
    return displayUsed;
#endif
}

// The events SDL has queued, without pumping the display again for each (SDL_PollEvent does).
bool takeQueuedEvent(SDL_Event& event) {
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

}  // namespace

void windowThreadWaitForWork(int timeoutMs) { waitForWork(timeoutMs, true, false); }

namespace {

void runLoop() {
    ThreadState& s = state();
    // The ticks keep to a grid 10 ms apart from the thread's start; the thread wakes for one
    // only when a tick was asked for (windowThreadPresentSoon), so a program that presents its
    // own frames, or draws nothing, costs the thread no wake-ups.
    const Uint64 gridStart = SDL_GetTicks64();
    [[maybe_unused]] auto nextGridTick = [&](Uint64 now) {
        return gridStart + ((now - gridStart) / kFrameIntervalMs + 1) * kFrameIntervalMs;
    };
    bool tickDue = false;
    Uint64 nextTick = 0;
    [[maybe_unused]] Uint64 lastTickAt = 0;
    bool displayUsed = true;  // since the last pump
    while (!s.quit) {
        SDL_Event event;
        while (!s.quit && takeQueuedEvent(event)) displayUsed |= handle(event);
        displayUsed |= runJobs();
        const Uint64 now = SDL_GetTicks64();
        if (!tickDue && s.tickWanted) {
            tickDue = true;
#ifdef _WIN32
            // Seen up to a tick after the ask (there the thread looks once a tick): shown now,
            // but never sooner than a tick after the last one. Any event ends SDL's wait early,
            // and without that spacing a burst of them would present on each.
            nextTick = std::max(now, lastTickAt + kFrameIntervalMs);
#else
            nextTick = nextGridTick(now);
#endif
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
        displayUsed = waitForWork(
            !tickDue ? kIdleWaitMs : later >= nextTick ? 0 : int(nextTick - later), displayUsed, true);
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
            const Uint32 first = s.firstEvent;
            // Only our own events (fences, the end): there is no window to serve.
            if (SDL_WaitEventTimeout(&event, int(kFrameIntervalMs)) == 1 && first != 0 &&
                event.type >= first && event.type < first + kEventCount) {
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

void windowThreadBesideBox(const SDL_Event* event) {
    ThreadState& s = state();
    // Frames handed over while a box is up are still shown, once the window is.
    const bool windowUp = canvasState().ready && kitWindow().sdlWindow != nullptr;
    if (event == nullptr) {
        if (windowUp) showPendingFrame();
        return;
    }
    const Uint32 first = s.firstEvent;
    if (first != 0 && event->type >= first && event->type < first + kEventCount) {
        handle(*event);  // fences must not wait for the box
    } else if (event->type == SDL_KEYUP || event->type == SDL_MOUSEBUTTONUP) {
        windowHandleInput(*event);
    } else if (event->type == SDL_WINDOWEVENT &&
               event->window.event == SDL_WINDOWEVENT_EXPOSED && windowUp && !s.ending) {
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
    s.changed.wait(held, [&] { return fence.done || s.finished; });
}

void windowThreadWake() {
#ifdef _WIN32
    pushOwnEvent(kWakeEvent);
#else
    const std::uint64_t one = 1;
    if (write(state().wakeFd, &one, sizeof one) < 0) {
        // The counter is full: the thread is awake anyway.
    }
#endif
}

void windowThreadPresentSoon() {
#ifdef _WIN32
    // There the thread looks every tick anyway (see kIdleWaitMs): the ask alone is enough, and
    // no SDL call is made from whatever thread drew or wrote.
    state().tickWanted = true;
#else
    if (!state().tickWanted.exchange(true)) windowThreadWake();
#endif
}

void windowThreadProgramSleepsUntil(std::int64_t frameDueUs) {
    const std::int64_t quietUntil = frameDueUs - kInputTakenAheadUs;
    // Nothing to gain from a sleep shorter than the wake it would spare.
    if (quietUntil - kitclock::realNowUs() < kInputTakenAheadUs) return;
    state().displayQuietUntilUs = quietUntil;
}

long windowThreadWakeUps() { return state().wakeUps; }

std::uint32_t windowThreadWindowId() { return state().windowId; }

void windowThreadDestroy() {
    ThreadState& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (s.finished || s.id == std::this_thread::get_id()) return;
    }
    s.quit = true;
    pushOwnEvent(kDestroyEvent);
    std::unique_lock<std::mutex> held(s.mutex);
    s.changed.wait(held, [&] { return s.finished; });
}

bool windowThreadEndOfProcess(bool waitForThread) {
    ThreadState& s = state();
    s.ending = true;
    // A presentation under way finishes before the caller goes on to tear the process down.
    EnterCriticalSection(&kitLock());
    LeaveCriticalSection(&kitLock());
    std::unique_lock<std::mutex> held(s.mutex);
    if (s.finished) return true;
    if (s.id == std::this_thread::get_id()) return false;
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
