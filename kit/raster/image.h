// An image of the kit: the canvas or an off-screen picture, pixels as COLORREF 0x00BBGGRR,
// rows top to bottom, no padding (so a row is width pixels and the stride is width * 4 bytes).
#pragma once

#include <vector>

#include "platform/win_types.h"

// A box of whole pixels: columns left .. right - 1, rows top .. bottom - 1 (right and bottom
// edges out). Empty when left >= right or top >= bottom.
struct TxPixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    bool operator==(const TxPixelBox&) const = default;
};

struct TxImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    TxImage() = default;
    // A black image; sizes below 1 count as 1.
    TxImage(int w, int h)
        : width(w < 1 ? 1 : w), height(h < 1 ? 1 : h),
          pixels(std::size_t(width) * std::size_t(height), 0x000000) {}

    COLORREF* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const COLORREF* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    bool contains(long long x, long long y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }

    // The part of the image the rasteriser may change (and a block copy may read): the whole
    // image unless a clip is set. Always inside the image.
    TxPixelBox clipBox() const {
        if (!clipped_) return {0, 0, width, height};
        return clip_;
    }
    // Limits the rasteriser to `box`, cut to the image (a box missing it leaves nothing).
    void setClip(const TxPixelBox& box) {
        clip_.left = box.left < 0 ? 0 : (box.left > width ? width : box.left);
        clip_.top = box.top < 0 ? 0 : (box.top > height ? height : box.top);
        clip_.right = box.right > width ? width : (box.right < clip_.left ? clip_.left : box.right);
        clip_.bottom =
            box.bottom > height ? height : (box.bottom < clip_.top ? clip_.top : box.bottom);
        clipped_ = true;
    }
    // The whole image again.
    void resetClip() { clipped_ = false; }

private:
    bool clipped_ = false;
    TxPixelBox clip_;
};
