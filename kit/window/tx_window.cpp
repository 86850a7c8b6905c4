// Opening the canvas window, and what the program's end needs to release the kit.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/boxes/message_box.h"
#include "kit/canvas/canvas_state.h"
#include "kit/core/kit_lock.h"
#include "kit/tx.h"
#include "kit/window/window_thread.h"

namespace {

constexpr int kWindowChecks = 100;
constexpr auto kWindowCheckInterval = std::chrono::milliseconds(10);

// Held from txCreateWindow until the program closes it; a plain pointer, so no static
// destructor touches it.
HANDLE windowThreadHandle = nullptr;

// At the end of the process: while the handle is held, the window thread takes the window
// down and is waited for; with it closed, the thread only stops (nothing more is presented)
// and the process goes on ending without it.
void endOfProcess() {
    HANDLE handle = windowThreadHandle;
    const bool held = handle != nullptr && !onWindowThread();
    const bool ended = windowThreadEndOfProcess(held);
    if (held && handle->thread.joinable()) {
        if (ended) {
            handle->thread.join();
        } else {
            handle->thread.detach();
        }
    }
}

}  // namespace

HWND txCreateWindow(bool fullScreen, int width, int height) {
    static bool created = false;
    if (created) return &kitWindow();
    created = true;
    if (width < 1) width = 1;
    if (height < 1) height = 1;

    {
        KitLockHeld held;
        canvasState().canvas = new TxImage(width, height);
    }

    windowThreadHandle = new TxThreadHandle{windowThreadStart(fullScreen, width, height)};

    std::atexit(endOfProcess);

    // Time spent on the kit's own full-screen question does not count: a user who takes more
    // than a second to answer "run in a window" must get the window, not an error.
    for (int check = 0; check < kWindowChecks && !canvasState().ready;) {
        if (windowThreadFailed()) break;
        if (!windowThreadAsking()) ++check;
        std::this_thread::sleep_for(kWindowCheckInterval);
    }
    if (!canvasState().ready) {
        std::string why = "The drawing window could not be opened.";
        if (windowThreadFailed()) why.append(" ").append(windowThreadError());
        kitFailAndExit("Quillo", why.c_str());
    }
    return &kitWindow();
}

HDC txDC() {
    kitRequireReady("txDC");
    return canvasState().canvas;
}

HWND txWindow() {
    kitRequireReady("txWindow");
    return &kitWindow();
}

POINT txGetExtent() {
    // The canvas's size never changes once it is ready (kit_state.h): no lock needed.
    kitRequireReady("txGetExtent");
    return POINT{canvasState().canvas->width, canvasState().canvas->height};
}

HANDLE& txWindowThreadHandle() { return windowThreadHandle; }

CRITICAL_SECTION& txKitLock() { return kitLock(); }
