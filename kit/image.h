// An image of the kit: the canvas or an off-screen picture, pixels as COLORREF 0x00BBGGRR,
// rows top to bottom, no padding (so a row is width pixels and the stride is width * 4 bytes).
#pragma once

#include <vector>

#include "platform/win_types.h"

struct TxImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    TxImage() = default;
    // A black image; sizes below 1 count as 1.
    TxImage(int w, int h) : width(w < 1 ? 1 : w), height(h < 1 ? 1 : h),
                            pixels(std::size_t(width) * std::size_t(height), 0x000000) {}

    COLORREF* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const COLORREF* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    bool contains(long long x, long long y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
};
