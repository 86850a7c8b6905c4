// Built where the kit links Xlib (CMake chooses display_loss_none.cpp otherwise).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/window/display_loss.h"

namespace {

std::atomic<bool (*)()> lostListener{nullptr};
// The handler there was before ours (SDL's or Xlib's own), which prints and exits.
XIOErrorHandler previousHandler = nullptr;
// The process that installed the handler. A child forked from it (SDL's box under X is shown
// by one) inherits the handler but not the window thread the loss is handed to, so it would
// wait forever, and the program with it, waiting for the box.
pid_t installedIn = 0;

int onIoError(Display* display) {
    // Without the program's exit handlers, which belong to the parent, as SDL ends that child.
    if (getpid() != installedIn) _exit(1);
    bool (*listener)() = lostListener.load();
    if (listener != nullptr && listener()) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    return previousHandler != nullptr ? previousHandler(display) : 0;
}

}  // namespace

void watchForDisplayLoss(SDL_Window* window, bool (*onLost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return;
    }
    lostListener.store(onLost);
    // Once: a second window of the same process keeps the first handler as its previous one.
    static const bool installed = [] {
        installedIn = getpid();
        previousHandler = XSetIOErrorHandler(onIoError);
        return true;
    }();
    (void)installed;
}
