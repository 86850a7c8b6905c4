#include "x_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <mutex>

namespace {

// One probe call at a time in the process: a probe closed on one thread while another moved
// the pointer of its own display crashed in libXext's list of displays (a null read under
// XCloseDisplay), seen on a loaded machine. Each call is well under a millisecond.
std::mutex oneCallAtATime;

}  // namespace

XProbe::XProbe(const std::string& displayName) {
    std::lock_guard<std::mutex> guard(oneCallAtATime);
    display_ = XOpenDisplay(displayName.c_str());
}

XProbe::~XProbe() {
    std::lock_guard<std::mutex> guard(oneCallAtATime);
    if (display_ != nullptr) XCloseDisplay(display_);
}

void XProbe::movePointer(int rootX, int rootY) {
    std::lock_guard<std::mutex> guard(oneCallAtATime);
    XTestFakeMotionEvent(display_, 0, rootX, rootY, CurrentTime);
    XSync(display_, False);
}

void XProbe::setLeftButton(bool down) {
    std::lock_guard<std::mutex> guard(oneCallAtATime);
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
}

std::optional<unsigned long> XProbe::pixel(int rootX, int rootY) {
    std::lock_guard<std::mutex> guard(oneCallAtATime);
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return value;
}
