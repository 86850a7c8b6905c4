// Shared by the text tests: painting the canvas with a known background and looking at what a
// text operation changed, straight on the canvas's pixels under the kit's lock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/canvas/canvas_state.h"
#include "kit/core/kit_lock.h"
#include "kit/raster/image.h"
#include "kit/tx.h"

namespace texttest {

// Holds the kit's lock for a scope, as the presenter does around kitDrawFixedText.
using KitLock = KitLockHeld;

// A background no text colour used here equals, different at every pixel, so a pixel the text
// did not touch can be told from one it touched.
inline COLORREF patternAt(int x, int y) {
    return RGB(BYTE(40 + (x * 7 + y * 3) % 60), BYTE(60 + (x * 5 + y * 11) % 50),
               BYTE(30 + (x * 3 + y * 13) % 40));
}

inline std::vector<COLORREF> snapshot() {
    KitLock hold;
    return canvasState().canvas->pixels;
}

inline void paint(const std::vector<COLORREF>& pixels) {
    KitLock hold;
    canvasState().canvas->pixels = pixels;
}

inline std::vector<COLORREF> patternCanvas() {
    POINT size = txGetExtent();
    std::vector<COLORREF> pixels(std::size_t(size.x) * std::size_t(size.y));
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)] = patternAt(x, y);
        }
    }
    return pixels;
}

inline void paintSolid(COLORREF color) {
    POINT size = txGetExtent();
    paint(std::vector<COLORREF>(std::size_t(size.x) * std::size_t(size.y), color));
}

// What changed between two canvas images.
struct Change {
    long pixels = 0;         // pixels that differ
    long exact = 0;          // changed pixels that are exactly the text colour
    long outOfRange = 0;     // changed pixels with a channel outside [before, color]
    long long strength = 0;  // sum over changed pixels of the largest channel change
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive bounding box
    bool any() const { return pixels > 0; }
};

inline bool between(int value, int a, int b) {
    return value >= std::min(a, b) && value <= std::max(a, b);
}

inline Change compare(const std::vector<COLORREF>& before, const std::vector<COLORREF>& after,
                      COLORREF color) {
    Change change;
    const int width = txGetExtent().x;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) {
            continue;
        }
        const int x = int(i % std::size_t(width));
        const int y = int(i / std::size_t(width));
        ++change.pixels;
        change.exact += after[i] == color;
        const COLORREF b = before[i], a = after[i];
        const int channels[3][3] = {{GetRValue(b), GetRValue(a), GetRValue(color)},
                                    {GetGValue(b), GetGValue(a), GetGValue(color)},
                                    {GetBValue(b), GetBValue(a), GetBValue(color)}};
        int largest = 0;
        bool inRange = true;
        for (const auto& c : channels) {
            inRange = inRange && between(c[1], c[0], c[2]);
            largest = std::max(largest, std::abs(c[1] - c[0]));
        }
        change.outOfRange += !inRange;
        change.strength += largest;
        change.left = std::min(change.left, x);
        change.right = std::max(change.right, x);
        change.top = std::min(change.top, y);
        change.bottom = std::max(change.bottom, y);
    }
    return change;
}

// Draws `text` at (x, y) in `color` on the pattern background and reports what changed.
inline Change drawOnPattern(double x, double y, const char* text, COLORREF color) {
    const std::vector<COLORREF> before = patternCanvas();
    paint(before);
    txSetColor(color);
    txTextOut(x, y, text);
    return compare(before, snapshot(), color);
}

}  // namespace texttest
