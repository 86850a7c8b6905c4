// Uploads rectangles of the window's surface to its X window through the display connection
// SDL opened, with XPutImage and a flush: no round trip, so nothing is read back and nothing is
// allocated per frame (SDL's own update ends in XSync, whose reply the connection allocates).
// The surface's pixels are already in the window's format, so they go out as they stand.
// Window thread only: that thread alone uses SDL's display connection.
#pragma once

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

// Sends `count` rectangles of `surface` (the window's surface, in surface coordinates, inside
// it) to the window at the same places, then flushes. True when they went out this way. False
// when the caller must upload through SDL instead: the window is not on SDL's x11 driver, the
// build has no X path, or a step of it failed; after a failure the X path is never tried again
// in this process, and one line on stderr says why. The first call for a surface wraps its
// pixels in an image (made again whenever the surface, its size or its pixels change).
bool x11UploadRects(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count);

// After an upload: whether the display connection may hold events that arrived while it sent,
// read off the socket on the way and so out of poll()'s sight. For an upload through the X path
// it looks (reading the connection once, without waiting, into Xlib's queue); otherwise, not
// knowing, it says yes.
bool x11UploadLeftEvents();

// The window is going (call before SDL destroys it): frees the graphics context and forgets
// the surface's image. A later window starts afresh.
void x11UploadForget();
