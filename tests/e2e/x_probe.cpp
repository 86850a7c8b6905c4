#include "x_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

XProbe::XProbe(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}

XProbe::~XProbe() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

void XProbe::movePointer(int rootX, int rootY) {
    XTestFakeMotionEvent(display_, 0, rootX, rootY, CurrentTime);
    XSync(display_, False);
}

void XProbe::setLeftButton(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
}

std::optional<unsigned long> XProbe::pixel(int rootX, int rootY) {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return value;
}
