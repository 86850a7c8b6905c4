// Opening the canvas window, and what the program's end needs to release the kit.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/console.h"
#include "kit/fixed_text.h"
#include "kit/kit_state.h"
#include "kit/message_box.h"
#include "kit/tx.h"
#include "kit/window_thread.h"

namespace {

constexpr int kWindowChecks = 100;
constexpr auto kWindowCheckInterval = std::chrono::milliseconds(10);
constexpr int kWarmUpCellWidth = 10;
constexpr int kWarmUpCellHeight = 24;

// Held from txCreateWindow until the program closes it; a plain pointer, so no static
// destructor touches it.
HANDLE windowThreadHandle = nullptr;

// At the end of the process: while the handle is held, the window thread takes the window
// down and is waited for; with it closed, the thread is only told to stop presenting.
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

    EnterCriticalSection(&kit().lock);
    kit().canvas = new TxImage(width, height);
    LeaveCriticalSection(&kit().lock);

    windowThreadHandle = new TxThreadHandle{windowThreadStart(fullScreen, width, height)};

    // Whatever the fixed text sets up on first use is made now, before the end-of-process
    // handler is registered, so that it is torn down only after that handler has stopped
    // the window thread's presentations.
    {
        TxImage warmUp(kWarmUpCellWidth, kWarmUpCellHeight);
        EnterCriticalSection(&kit().lock);
        kitDrawFixedText(warmUp, 0, 0, "Q", kWarmUpCellWidth, kWarmUpCellHeight,
                         kitconsole::kTextColor);
        LeaveCriticalSection(&kit().lock);
    }
    std::atexit(endOfProcess);

    for (int check = 0; check < kWindowChecks && !kit().ready; ++check) {
        if (windowThreadFailed()) break;
        std::this_thread::sleep_for(kWindowCheckInterval);
    }
    if (!kit().ready) {
        std::string why = "The drawing window could not be opened.";
        if (windowThreadFailed()) why += std::string(" ") + windowThreadError();
        kitFailAndExit("Quillo", why.c_str());
    }
    return &kitWindow();
}

HDC txDC() {
    kitRequireReady("txDC");
    return kit().canvas;
}

HWND txWindow() {
    kitRequireReady("txWindow");
    return &kitWindow();
}

POINT txGetExtent() {
    KitOperation operation("txGetExtent");
    return POINT{kit().canvas->width, kit().canvas->height};
}

HANDLE& txWindowThreadHandle() { return windowThreadHandle; }

CRITICAL_SECTION& txKitLock() { return kit().lock; }
