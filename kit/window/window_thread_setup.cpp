// Opening the canvas window and taking it down, on the window thread, with the window's two
// questions: whether to run in a window when the display cannot go full-screen, and whether to
// end Quillo when the window's close button is pressed.
#include <cstdlib>
#include <string>

#include "kit/boxes/message_box.h"
#include "kit/boxes/win_messagebox.h"
#include "kit/canvas/canvas_state.h"
#include "kit/console/console.h"
#include "kit/console/end_signal.h"
#include "kit/core/kit_lock.h"
#include "kit/window/display_connection.h"
#include "kit/window/display_loss.h"
#include "kit/window/window_icon.h"
#include "kit/window/window_surface.h"
#include "kit/window/window_thread.h"
#include "kit/window/window_thread_state.h"

namespace windowthread {

namespace {

void fail(const std::string& why) {
    ThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.failed = true;
    s.error = why;
}

bool askForWindowInstead(int width, int height) {
    ThreadState& s = state();
    const std::string question = "The display cannot switch to " + std::to_string(width) + " x " +
                                 std::to_string(height) +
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

}  // namespace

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
    watchForDisplayLoss(window.sdlWindow, takeUpDisplayLoss);
    SDL_StartTextInput();
    // The console's writes outside a frame are shown on the next tick, as drawing is.
    kitconsole::onChange(windowThreadPresentSoon);
    s.windowId = SDL_GetWindowID(window.sdlWindow);
    canvasState().ready = true;
    return true;
}

void confirmClose() {
    // Full-screen, the window cannot be closed.
    if (kitWindow().fullScreen) return;
    const int answer = kitMessageBox(&kitWindow(), "Close the window and end Quillo?", "Quillo",
                                     MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    // A screen that keeps a drawing ends as its "Exit" ends, saving it first; the program then
    // ends with status 0 as it would here.
    if (endRequestsCaught()) {
        requestEnd(EndRequest::WindowClosed);
        return;
    }
    // Held through the end: the program's thread stops at its next kit operation instead of
    // drawing while the process tears down.
    EnterCriticalSection(&kitLock());
    std::exit(0);
}

}  // namespace windowthread
