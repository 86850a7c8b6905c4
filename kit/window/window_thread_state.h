// What the window thread's files share: its state, its own SDL events, and the steps each file
// gives the others. Private to kit/window/window_thread*.cpp:
//
//   window_thread.cpp               the event loop, the thread's life, its public calls
//   window_thread_jobs.cpp          jobs and fences handed to the thread; frames handed over
//   window_thread_setup.cpp         opening and taking down the window; its two questions
//   window_thread_wait_posix.cpp    sleeping in ppoll on an eventfd and the display
//   window_thread_wait_windows.cpp  sleeping in SDL's own event wait
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace windowthread {

constexpr Uint64 kFrameIntervalMs = 10;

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
    Job* running = nullptr;    // the job the thread is in, if any
    bool displayLost = false;  // the thread sleeps for good (see takeUpDisplayLoss)

    std::atomic<bool> asking{false};    // the full-screen question waits for the user
    std::atomic<bool> quit{false};      // leave the event loop
    std::atomic<bool> ending{false};    // the process ends: present nothing more
    std::atomic<bool> tearDown{true};   // take the window down when the loop ends
    std::atomic<Uint32> firstEvent{0};  // our SDL event types, 0 until registered
    std::atomic<Uint32> windowId{0};
    // Something was drawn or written while no frame was open: the next tick presents it.
    // Without one the thread sleeps until it is woken, with no tick at all.
    std::atomic<bool> tickWanted{false};
    // Until then (kitclock::realNowUs) the program sleeps to its next frame: the thread does not
    // watch the display, and takes what it sent in one go at that moment.
    std::atomic<std::int64_t> displayQuietUntilUs{0};
    std::atomic<long> wakeUps{0};
    // The display connection the thread sleeps on (-1 without one, as on the headless driver
    // and on Windows). Window thread only.
    int displayFd = -1;
};

// Never destroyed: the thread may still run while the process ends.
ThreadState& state();

enum EventOffset : Uint32 { kWakeEvent = 0, kFenceEvent = 1, kDestroyEvent = 2, kEventCount = 3 };
// Whether `event` is one of ours.
bool isOwnEvent(const SDL_Event& event);
// Pushes one of our events to SDL's queue and wakes the thread; false when there is no queue.
bool pushOwnEvent(EventOffset offset, void* data = nullptr);

// --- window_thread_jobs.cpp ---
// Runs the jobs handed over so far; true when it ran any.
bool runJobs();
// The window thread stops taking jobs; those already handed over still run.
void stopServing();
// Marks a fence reached (its event came out of the queue).
void reachFence(Fence& fence);
// Uploads what the frame slot holds that the window does not show yet; true when a frame went
// to the display.
bool showPendingFrame();
// The tick's presentation of what was drawn while no frame was open.
void presentOnTick();
// The display's connection is gone (kit/window/display_loss.h). While a screen takes up end
// requests, the thread stops for good: it takes no more jobs, lets go of those handed over
// (and of the one it is in) as if they had run, presents nothing more, and asks the program to
// end; true. Otherwise false: the process ends as Xlib ends it.
bool takeUpDisplayLoss();

// --- window_thread_setup.cpp ---
// Opens the window and its surface and sets the canvas ready; false (with the reason recorded
// for windowThreadError) when it could not.
bool setUp(bool fullScreen, int width, int height);
// Takes the window and SDL's video down.
void takeDown();
// The window's close button: asks first, and ends the process when the answer is yes.
void confirmClose();

// --- window_thread_wait_*.cpp: one file per OS ---
// How long the thread sleeps with no tick due (-1: until it is woken).
extern const int kIdleWaitMs;
// After one of our events is pushed: wakes the thread, where the push alone does not.
void wakeForOwnEvent();
// When a tick asked for at `nowMs` is presented, given the grid's start and the last tick.
Uint64 tickAfterAsk(Uint64 nowMs, Uint64 gridStartMs, Uint64 lastTickMs);
// Sleeps until another thread wakes the window thread, the display sends something, or
// timeoutMs has passed (never, when it is negative); what the display sent is in SDL's queue
// afterwards. `displayUsed`: the display may have been read since the last pump. With
// `mayWaitForFrame`, while the program sleeps to its next frame the display is not watched: its
// input is pumped once, when that sleep is nearly over (windowThreadProgramSleepsUntil).
// Returns whether the display may still hold events the thread has not pumped.
bool waitForWork(int timeoutMs, bool displayUsed, bool mayWaitForFrame);

}  // namespace windowthread
