// The window's own pixels: the window thread copies the frame's changed rows into the window's
// surface, in the surface's pixel format (so SDL converts nothing), and has SDL upload just
// those rectangles to the display. Window thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

struct SDL_Window;

// Uploads what changed in the frame since the last call; true when anything was shown.
bool windowSurfaceShowPending(SDL_Window* window);
// Copies and uploads the whole frame (the window was exposed, or its surface made anew).
void windowSurfaceShowAll(SDL_Window* window);
// The window is going: forget its surface.
void windowSurfaceForget();

// The window's pixels as 0x00BBGGRR, width x height (empty when it has no surface), for the
// test seam.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};
WindowPixels windowSurfacePixels(SDL_Window* window);

// Writes `count` frame pixels (0x00BBGGRR) to `to` in the SDL pixel format `format`. The common
// 32-bit formats are a swap or a copy; any other goes through SDL_ConvertPixels, which is also
// the reference the fast paths are tested against. False when the format cannot be written.
bool kitPixelsToFormat(const COLORREF* from, void* to, int count, std::uint32_t format);
bool kitPixelsToFormatBySdl(const COLORREF* from, void* to, int count, std::uint32_t format);
