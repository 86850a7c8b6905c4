#include "kit/window/x11_upload.h"

#include <SDL.h>

// Built where the kit links X11 (CMake chooses x11_upload_none.cpp otherwise).
#ifndef SDL_VIDEO_DRIVER_X11
#error "SDL was built without its X11 driver: build with x11_upload_none.cpp"
#endif

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

// What the X path holds for the one window; window thread only.
struct X11Target {
    SDL_Window* window = nullptr;  // the window the rest was made for
    bool onX11 = false;            // the window is on SDL's x11 driver
    ::Display* display = nullptr;  // SDL's connection: never closed here
    ::Window xWindow = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    // The surface `image` wraps, as it was when wrapped.
    const SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    XImage* image = nullptr;
};

X11Target target;
bool failedForGood = false;
bool lastWentThisWay = false;  // the last upload asked for went through XPutImage

void dropImage() {
    if (target.image != nullptr) {
        // The pixels are the surface's, not the image's: XDestroyImage must not free them.
        target.image->data = nullptr;
        XDestroyImage(target.image);
    }
    target.image = nullptr;
    target.surface = nullptr;
}

void dropAll() {
    dropImage();
    if (target.gc != nullptr && target.display != nullptr) XFreeGC(target.display, target.gc);
    target = X11Target{};
}

// Gives up on the X path for the rest of the process, saying why once.
bool giveUp(const char* why) {
    std::fprintf(stderr,
                 "Quillo: drawing to the X window directly failed (%s); SDL uploads the frames "
                 "from now on.\n",
                 why);
    dropAll();
    failedForGood = true;
    return false;
}

// Finds the window's display connection, X window and visual, and makes the one GC. False
// when the window is not on X (target.onX11 stays false) or a step failed (given up).
bool reachWindow(SDL_Window* window) {
    dropAll();
    target.window = window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    if (info.info.x11.display == nullptr || info.info.x11.window == 0)
        return giveUp("SDL named no X window");
    target.display = info.info.x11.display;
    target.xWindow = info.info.x11.window;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(target.display, target.xWindow, &attributes) == 0 ||
        attributes.visual == nullptr) {
        return giveUp("the window's attributes could not be read");
    }
    target.visual = attributes.visual;
    target.depth = attributes.depth;
    target.gc = XCreateGC(target.display, target.xWindow, 0, nullptr);
    if (target.gc == nullptr) return giveUp("no graphics context");
    // Without exposures of its own: the window thread redraws on the window's expose events.
    XSetGraphicsExposures(target.display, target.gc, False);
    target.onX11 = true;
    return true;
}

// An image over the surface's own pixels, when the server takes them as they are: the same
// bits per pixel and the same channel masks as the window's visual.
bool wrapSurface(SDL_Surface* surface) {
    dropImage();
    const SDL_PixelFormat* format = surface->format;
    if (format->Rmask != target.visual->red_mask || format->Gmask != target.visual->green_mask ||
        format->Bmask != target.visual->blue_mask) {
        return giveUp("the surface's channels are not the window's");
    }
    XImage* image = XCreateImage(target.display, target.visual, unsigned(target.depth), ZPixmap, 0,
                                 static_cast<char*>(surface->pixels), unsigned(surface->w),
                                 unsigned(surface->h), 32, surface->pitch);
    if (image == nullptr) return giveUp("no image over the surface");
    if (image->bits_per_pixel != format->BitsPerPixel || image->bytes_per_line != surface->pitch) {
        image->data = nullptr;
        XDestroyImage(image);
        return giveUp("the surface's pixel size is not the window's");
    }
    // The pixels are in this machine's byte order; Xlib swaps them if the server's differs.
    image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    target.image = image;
    target.surface = surface;
    target.pixels = surface->pixels;
    target.width = surface->w;
    target.height = surface->h;
    target.pitch = surface->pitch;
    return true;
}

bool sameSurface(const SDL_Surface* surface) {
    return target.image != nullptr && surface == target.surface &&
           surface->pixels == target.pixels && surface->w == target.width &&
           surface->h == target.height && surface->pitch == target.pitch;
}

}  // namespace

bool x11UploadRects(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count) {
    lastWentThisWay = false;
    if (failedForGood || window == nullptr || surface == nullptr || surface->pixels == nullptr)
        return false;
    if (window != target.window) reachWindow(window);
    if (!target.onX11) return false;
    // A new surface may come with a new X window behind the same SDL window: look again.
    if (!sameSurface(surface) && (!reachWindow(window) || !wrapSurface(surface))) return false;
    for (int i = 0; i < count; ++i) {
        SDL_Rect box;
        const SDL_Rect whole{0, 0, surface->w, surface->h};
        if (SDL_IntersectRect(&rects[i], &whole, &box) != SDL_TRUE) continue;
        XPutImage(target.display, target.xWindow, target.gc, target.image, box.x, box.y, box.x,
                  box.y, unsigned(box.w), unsigned(box.h));
    }
    // Out to the server now; nothing waits for its answer.
    XFlush(target.display);
    lastWentThisWay = true;
    return true;
}

bool x11UploadLeftEvents() {
    if (!lastWentThisWay || target.display == nullptr) return true;
    // Anything the sends read is handed to Xlib's queue here; the socket itself poll() sees.
    return XEventsQueued(target.display, QueuedAfterReading) > 0;
}

void x11UploadForget() {
    dropAll();
    lastWentThisWay = false;
}
