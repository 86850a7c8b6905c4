// What the harness does through Xlib: there is no window manager under Xvfb, so the harness
// plays its part and asks a window to close with WM_DELETE_WINDOW, as the close button would;
// and it watches the root window for windows being made.
#include <X11/Xlib.h>

#include <string>

#include "harness.h"

namespace e2e {

bool sendDeleteWindow(const std::string& displayName, unsigned long window) {
    ::Display* x = XOpenDisplay(displayName.c_str());
    if (x == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(x, window, False, NoEventMask, &event);
    XSync(x, False);
    XCloseDisplay(x);
    return sent != 0;
}

WindowWatch::WindowWatch(const Display& display) {
    ::Display* x = XOpenDisplay(display.name().c_str());
    if (x == nullptr) return;
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    // The selection is in place before the constructor returns, so no window made after it
    // can be missed.
    XSync(x, False);
    connection_ = x;
}

WindowWatch::~WindowWatch() {
    if (connection_ != nullptr) XCloseDisplay(static_cast<::Display*>(connection_));
}

int WindowWatch::windowsMade() {
    auto* x = static_cast<::Display*>(connection_);
    if (x == nullptr) return 0;
    // A round trip: every event the server sent before it is queued here now.
    XSync(x, False);
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == CreateNotify) ++made_;
    }
    return made_;
}

}  // namespace e2e
