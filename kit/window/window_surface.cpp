#include "kit/window/window_surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/frame/presenter.h"
#include "kit/window/x11_upload.h"

namespace {

// The surface the window last had and the frame was copied into; a new one (after a mode or
// size change) is filled afresh. Window thread only.
SDL_Surface* knownSurface = nullptr;
int knownWidth = 0;
int knownHeight = 0;

// More rectangles than this are sent as their bounding box: each costs the display a request.
constexpr std::size_t kMostRects = 64;

char* rowOf(SDL_Surface* surface, int y) {
    return static_cast<char*>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch);
}

// The surface when it can be written, locked if it must be; nullptr otherwise.
SDL_Surface* lockedSurface(SDL_Window* window) {
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || SDL_BYTESPERPIXEL(surface->format->format) == 0) return nullptr;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return nullptr;
    return surface;
}

void unlockSurface(SDL_Surface* surface) {
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// Copies the frame rows [top, bottom), columns [x0, x1), into the surface.
void copyBox(const TxImage& frame, SDL_Surface* surface, int x0, int top, int x1, int bottom) {
    const int bytesPerPixel = SDL_BYTESPERPIXEL(surface->format->format);
    x1 = std::min({x1, frame.width, surface->w});
    bottom = std::min({bottom, frame.height, surface->h});
    for (int y = top; y < bottom && x0 < x1; ++y) {
        kitPixelsToFormat(frame.row(y) + x0,
                          rowOf(surface, y) + std::size_t(x0) * std::size_t(bytesPerPixel), x1 - x0,
                          surface->format->format);
    }
}

void copyWhole(const TxImage& frame, SDL_Surface* surface) {
    copyBox(frame, surface, 0, 0, frame.width, frame.height);
    knownSurface = surface;
    knownWidth = surface->w;
    knownHeight = surface->h;
}

// The rectangles of one upload: at most kMostRects, else their bounding box. Kept for the
// thread's life, so a frame allocates nothing.
struct UploadRects {
    SDL_Rect rects[kMostRects];
    int count = 0;
};
UploadRects uploadRects;

// Runs of rows that hold the same number of spans, each span's columns over the run as one
// rectangle: the own and the friend side's changes on the same rows go up as two rectangles,
// not as one box across the gap between them. More than kMostRects go as their bounding box.
// The surface holds the whole frame, so a rectangle wider than what changed is still right.
void rectanglesOf(const RowSpans& changed, UploadRects& out) {
    out.count = 0;
    SDL_Rect all{0, 0, 0, 0};
    bool tooMany = false;
    auto keep = [&](const SDL_Rect& rect) {
        if (out.count == 0 && !tooMany) {
            all = rect;
        } else {
            SDL_UnionRect(&all, &rect, &all);
        }
        if (out.count < int(kMostRects)) {
            out.rects[out.count++] = rect;
        } else {
            tooMany = true;
        }
    };
    for (int y = changed.top(); y < changed.bottom();) {
        const int count = changed.spanCount(y);
        if (count == 0) {
            ++y;
            continue;
        }
        RowSpan columns[RowSpans::kMostSpansPerRow];
        std::copy(changed.spans(y), changed.spans(y) + count, columns);
        const int top = y;
        for (++y; y < changed.bottom() && changed.spanCount(y) == count; ++y) {
            for (int i = 0; i < count; ++i) {
                columns[i].x0 = std::min(columns[i].x0, changed.spans(y)[i].x0);
                columns[i].x1 = std::max(columns[i].x1, changed.spans(y)[i].x1);
            }
        }
        for (int i = 0; i < count; ++i) {
            keep(SDL_Rect{columns[i].x0, top, columns[i].x1 - columns[i].x0, y - top});
        }
    }
    if (tooMany) {
        out.rects[0] = all;
        out.count = 1;
    }
}

// Sends the rectangles to the display: straight to the X window where it can, else by SDL.
void upload(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects, int count) {
    if (count <= 0) return;
    if (x11UploadRects(window, surface, rects, count)) return;
    SDL_UpdateWindowSurfaceRects(window, rects, count);
}

// What a show hands the slot's callback; one pointer, so the callback fits in the function
// object itself and nothing is allocated to call it.
struct PendingShow {
    SDL_Surface* surface;
    bool anew;
};

}  // namespace

bool kitPixelsToFormat(const COLORREF* from, void* to, int count, std::uint32_t format) {
    if (count <= 0) return true;
    if (format == SDL_PIXELFORMAT_XBGR8888 || format == SDL_PIXELFORMAT_ABGR8888) {
        std::memcpy(to, from, std::size_t(count) * sizeof(COLORREF));
        return true;
    }
    if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) {
        // Red and blue change places; a plain loop the compiler turns into vector shuffles.
        auto* out = static_cast<std::uint32_t*>(to);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t p = from[i];
            out[i] = ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
        }
        return true;
    }
    return kitPixelsToFormatBySdl(from, to, count, format);
}

bool kitPixelsToFormatBySdl(const COLORREF* from, void* to, int count, std::uint32_t format) {
    const int pitchIn = count * int(sizeof(COLORREF));
    const int pitchOut = count * SDL_BYTESPERPIXEL(format);
    return SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_XBGR8888, from, pitchIn, format, to,
                             pitchOut) == 0;
}

bool windowSurfaceShowPending(SDL_Window* window) {
    SDL_Surface* surface = lockedSurface(window);
    if (surface == nullptr) return false;
    PendingShow pending{
        surface, surface != knownSurface || surface->w != knownWidth || surface->h != knownHeight};
    const bool shown =
        kitShowPendingFrame([&pending](const TxImage& frame, const RowSpans& changed) {
            if (pending.anew) {
                copyWhole(frame, pending.surface);
                uploadRects.rects[0] = SDL_Rect{0, 0, frame.width, frame.height};
                uploadRects.count = 1;
                return;
            }
            for (int y = changed.top(); y < changed.bottom(); ++y) {
                const RowSpan* spans = changed.spans(y);
                for (int i = 0; i < changed.spanCount(y); ++i)
                    copyBox(frame, pending.surface, spans[i].x0, y, spans[i].x1, y + 1);
            }
            rectanglesOf(changed, uploadRects);
        });
    unlockSurface(surface);
    // The upload to the display runs outside the slot's mutex: presenting need not wait for it.
    // The pixels it sends stay as they are meanwhile: only this thread writes them.
    if (shown) upload(window, surface, uploadRects.rects, uploadRects.count);
    return shown;
}

void windowSurfaceShowAll(SDL_Window* window) {
    SDL_Surface* surface = lockedSurface(window);
    if (surface == nullptr) return;
    kitShowWholeFrame([surface](const TxImage& frame) { copyWhole(frame, surface); });
    unlockSurface(surface);
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    upload(window, surface, &whole, 1);
}

void windowSurfaceForget() {
    x11UploadForget();
    knownSurface = nullptr;
    knownWidth = 0;
    knownHeight = 0;
}

WindowPixels windowSurfacePixels(SDL_Window* window) {
    WindowPixels result;
    SDL_Surface* surface = lockedSurface(window);
    if (surface == nullptr) return result;
    result.width = surface->w;
    result.height = surface->h;
    result.pixels.resize(std::size_t(surface->w) * std::size_t(surface->h));
    for (int y = 0; y < surface->h; ++y) {
        SDL_ConvertPixels(surface->w, 1, surface->format->format, rowOf(surface, y), surface->pitch,
                          SDL_PIXELFORMAT_XBGR8888,
                          result.pixels.data() + std::size_t(y) * std::size_t(surface->w),
                          surface->w * int(sizeof(COLORREF)));
    }
    unlockSurface(surface);
    // The padding byte may hold anything.
    for (COLORREF& p : result.pixels) p &= 0x00FFFFFFu;
    return result;
}
