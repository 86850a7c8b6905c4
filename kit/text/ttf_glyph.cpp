/*
 * Starts SDL_ttf and turns one character into a coverage mask placed in its text cell. The glyph
 * is rendered to a surface, its alpha is cut to the cell's rows and trimmed to the non-empty box,
 * and the surface is freed.
 */
#include "kit/text/ttf_glyph.h"

#include <algorithm>
#include <mutex>

// The outcome of the one attempt is kept, so a failed start is not retried.
bool kitTtfReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = TTF_Init() == 0; });
    return ready;
}

// A null font or missing metrics give an empty mask with advance 0; a failure after that keeps the
// advance, so the pen still moves.
GlyphMask kitRenderGlyph(TTF_Font* font, unsigned char ch, int baseline, int cellHeight) {
    GlyphMask glyph;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (font == nullptr ||
        TTF_GlyphMetrics32(font, ch, &minX, &maxX, &minY, &maxY, &advance) != 0) {
        return glyph;
    }
    glyph.advance = std::max(advance, 0);

    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, ch, SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return glyph;  // e.g. a space: nothing to draw
    }
    SDL_Surface* surface = rendered;
    // alphaAt reads 32-bit pixels with alpha in the top byte, so other layouts are converted
    // first.
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (surface == nullptr) {
            return glyph;
        }
    }

    // SDL_ttf puts the pen at the surface's left edge and the font's ascent line at its top,
    // shifted right and down when the glyph reaches left of the pen or above the ascent.
    const int ascent = TTF_FontAscent(font);
    // With minX -2 the pen sits at surface column 2, so column 0 lands 2 pixels left of it.
    const int shiftX = minX < 0 ? -minX : 0;
    const int shiftY = maxY > ascent ? maxY - ascent : 0;
    // With baseline and ascent 12 and maxY 14, shiftY is 2 and the surface starts at row -2;
    // rowBegin then skips its first two rows.
    const int firstRowInCell = baseline - ascent - shiftY;

    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    auto alphaAt = [surface](int x, int y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch);
        return std::uint8_t(row[x] >> 24);
    };
    const int rowBegin = std::max(0, -firstRowInCell);
    const int rowEnd = std::min(surface->h, cellHeight - firstRowInCell);
    // The box starts inside out, so the first covered pixel sets all four sides, and x1 stays -1
    // when there is none.
    int x0 = surface->w, x1 = -1, y0 = rowEnd, y1 = -1;
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            if (alphaAt(x, y) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 >= 0) {
        glyph.left = x0 - shiftX;
        glyph.top = firstRowInCell + y0;
        glyph.width = x1 - x0 + 1;
        glyph.height = y1 - y0 + 1;
        glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                glyph.coverage[std::size_t(y - y0) * std::size_t(glyph.width) +
                               std::size_t(x - x0)] = alphaAt(x, y);
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return glyph;
}
