// The one thing the harness does through Xlib: there is no window manager under Xvfb, so the
// harness plays its part and asks a window to close with WM_DELETE_WINDOW, as the close
// button would.
#include <X11/Xlib.h>

#include <string>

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

}  // namespace e2e
