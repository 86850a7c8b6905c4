// The thread the kit's boxes are shown on. SDL's boxes under X block their caller and use state
// that belongs to the thread that runs SDL's video, so a box is handed to that thread: the
// window thread registers itself here before it starts (kitSetBoxHost), so that the boxes never
// include it and sit below the window. Without a host, a box is shown on the calling thread.
#pragma once

#include <functional>

struct SDL_Window;
union SDL_Event;

struct BoxHost {
    // Runs `job` on the host thread and returns once it has run. Returns false without running
    // it when the host serves no jobs (not started, or gone) or when called on that thread.
    bool (*run)(const std::function<void()>& job);
    // True on the host thread.
    bool (*onHostThread)();
    // The host thread's own wait for work, for a box's loop on that thread (see
    // windowThreadWaitForWork in kit/window/window_thread.h).
    void (*waitForWork)(int timeoutMs);
    // What the host does beside a box of the kit's own (kit/boxes/fallback_box.h): given every
    // event the box did not take, and null about every 10 ms.
    void (*besideBox)(const SDL_Event* event);
    // The host's window, that a box with an owner is shown over (null while there is none).
    SDL_Window* (*window)();
};

// Registers the host (null: none); it must live as long as the process.
void kitSetBoxHost(const BoxHost* host);
// The registered host, or null.
const BoxHost* kitBoxHost();
// True on the host thread (false without a host).
bool kitOnBoxHostThread();
