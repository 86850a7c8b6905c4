/*
 * Moves the pointer over an Xlib connection of its own: moveOver() only flushes its request, so a
 * caller that needs it handled calls sync() afterwards.
 */
#include "x_pointer.h"

#include <X11/Xlib.h>

PointerOverX::PointerOverX(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}

PointerOverX::~PointerOverX() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

void PointerOverX::moveOver(unsigned long window, int x, int y) {
    auto* display = static_cast<Display*>(display_);
    XWarpPointer(display, None, Window(window), 0, 0, 0, 0, x, y);
    XFlush(display);
}

void PointerOverX::sync() { XSync(static_cast<Display*>(display_), False); }
