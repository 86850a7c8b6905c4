/*
 * Drives the pointer, reads window pixels and lays a cover window over one Xlib connection, stored
 * as void* and cast back by asDisplay(). Callers check ok() first, since the methods use the
 * connection as it is. A pointer move is only flushed, so a test that needs its effect calls
 * sync() afterwards. cover() and uncover() share cover_, the id of the one cover window, with 0
 * for none.
 */
#include "x_test_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

::Display* asDisplay(void* display) { return static_cast<::Display*>(display); }

// The 8-bit channel under `mask` of an X pixel.
unsigned channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no set bit for the loop below to stop at.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    // Scales a channel of any width to 0..255: mask 0xF800 gives shift 11 and top 31, so 31
    // becomes 255 and 15 becomes 123.
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return unsigned(value * 255u / top);
}

}  // namespace

XTestClient::XTestClient(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str())) {}

XTestClient::~XTestClient() {
    if (display_ == nullptr) return;
    uncover();
    XCloseDisplay(asDisplay(display_));
}

void XTestClient::moveOver(unsigned long window, int x, int y) {
    XWarpPointer(asDisplay(display_), None, Window(window), 0, 0, 0, 0, x, y);
    XFlush(asDisplay(display_));
}

void XTestClient::sync() { XSync(asDisplay(display_), False); }

std::vector<COLORREF> XTestClient::windowPixels(unsigned long window, int width, int height) {
    std::vector<COLORREF> pixels;
    XImage* image = XGetImage(asDisplay(display_), Window(window), 0, 0, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                RGB(BYTE(channel(p, image->red_mask)), BYTE(channel(p, image->green_mask)),
                    BYTE(channel(p, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return pixels;
}

void XTestClient::cover(int x, int y, int width, int height, COLORREF color) {
    ::Display* display = asDisplay(display_);
    // cover_ holds a single id, so an earlier cover must go before its id is overwritten.
    uncover();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // The default visual of Xvfb's 24-bit screen: 0x00RRGGBB.
    attributes.background_pixel = (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
    cover_ = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                           unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover_);
    // Waits for the server, so the cover is already mapped on return.
    XSync(display, False);
}

void XTestClient::uncover() {
    if (cover_ == 0) return;
    XDestroyWindow(asDisplay(display_), cover_);
    XSync(asDisplay(display_), False);
    cover_ = 0;
}
