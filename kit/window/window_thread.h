// The kit's window thread. It makes every SDL video, event, render and message box call of the
// kit: it opens the window, presents the frames handed to it, turns window events into pointer,
// key and console input, runs jobs other threads hand it (message boxes), and asks before the
// window closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/win_types.h"

struct SDL_Window;
union SDL_Event;

// The canvas window (HWND). Written by the window thread while it sets up and takes down.
struct TxWindow {
    SDL_Window* sdlWindow = nullptr;
    bool fullScreen = false;
    int width = 0;
    int height = 0;
};

// The one window record; never destroyed.
TxWindow& kitWindow();

// Starts the window thread for a width x height client area. The thread sets canvasState().ready
// once the window is up, or reports failure (windowThreadFailed) and ends.
std::thread windowThreadStart(bool fullScreen, int width, int height);
// True once the window thread has given up opening the window; windowThreadError says why.
bool windowThreadFailed();
std::string windowThreadError();

// True while the thread waits for the user's answer to whether to run in a window instead.
bool windowThreadAsking();

bool onWindowThread();

// Runs `job` on the window thread and returns once it has run. Returns false without running
// it when no window thread serves jobs (not started, or gone) or when called on that thread.
bool windowThreadRun(const std::function<void()>& job);
// Returns once the window thread has handled every SDL event pushed before this call (at once
// when there is no window thread).
void windowThreadFence();
// Wakes the window thread: a new frame waits to be shown.
void windowThreadWake();
// Asks for the canvas to be presented at the window thread's next 10 ms tick, for what is
// drawn or written while no frame is open (the redraw lock at 0). Cheap once asked: the
// thread is woken only by the first ask after a tick.
void windowThreadPresentSoon();
// The program's thread is about to sleep until its next frame, due at frameDueUs
// (kitclock::realNowUs). Until shortly before then the window thread leaves the display's input
// waiting on the connection and takes it all in one go, in time for that frame, instead of
// waking for each event; window events wait as long. A due time too close changes nothing.
void windowThreadProgramSleepsUntil(std::int64_t frameDueUs);
// How many times the window thread has come out of its sleep so far.
long windowThreadWakeUps();
// The SDL id of the canvas window (0 before it is up), for events made by the test seam.
std::uint32_t windowThreadWindowId();

// Window thread: pumps SDL's events, then sleeps until another thread wakes the thread, the
// display sends something, or timeoutMs has passed (never, when it is negative). A box's own
// loop waits here rather than in SDL_WaitEventTimeout: while SDL waits, another thread's
// SDL_PushEvent wakes it with an X event sent to one of its windows, and a box's window may be
// destroyed before that event reaches the X server, whose error would end the process.
void windowThreadWaitForWork(int timeoutMs);

// Window thread, while a box of the kit's own holds it (kit/boxes/fallback_box.h): keeps the canvas
// window going beside the box. `event` is one the box did not take (null: a tick): key and
// button releases still reach the key state, the canvas is shown again when uncovered, and
// frames handed over meanwhile are presented.
void windowThreadBesideBox(const SDL_Event* event);

// Takes the window down and waits until the thread has ended; canvasState().ready is false
// afterwards.
void windowThreadDestroy();
// The end of the process: from now on the thread presents nothing. With `waitForThread` (and
// not on the window thread itself) the thread also takes the window down and ends, and the
// caller waits for that, at most about two seconds; returns whether the thread has ended.
bool windowThreadEndOfProcess(bool waitForThread);
