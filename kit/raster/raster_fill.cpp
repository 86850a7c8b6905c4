// Whole-image fill, single-pixel reads and the work counter.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "kit/raster/raster.h"
#include "kit/raster/raster_coord.h"

namespace raster {

namespace {
std::atomic<std::uint64_t> workCounter{0};
}  // namespace

void detail::countWork(std::uint64_t units) {
    workCounter.fetch_add(units, std::memory_order_relaxed);
}

std::uint64_t workDone() { return workCounter.load(std::memory_order_relaxed); }

void fill(TxImage& image, COLORREF color) {
    if (color == CLR_INVALID) {
        return;
    }
    const TxPixelBox clip = image.clipBox();
    if (clip.empty()) {
        return;
    }
    const COLORREF value = detail::pixelValue(color);
    const bool whole = clip.left == 0 && clip.right == image.width;
    if (whole && value == 0) {
        // Black, the colour every frame starts from: all bytes zero, so the C library's
        // memset (wider stores than the compiler's own loop) can do it, over the clip's rows
        // in one piece.
        std::memset(
            image.row(clip.top), 0,
            std::size_t(clip.bottom - clip.top) * std::size_t(image.width) * sizeof(COLORREF));
    } else {
        // One row filled, the others copied from it (memcpy outruns a fill loop).
        COLORREF* first = image.row(clip.top) + clip.left;
        std::fill(first, first + (clip.right - clip.left), value);
        const std::size_t rowBytes = std::size_t(clip.right - clip.left) * sizeof(COLORREF);
        for (int y = clip.top + 1; y < clip.bottom; ++y) {
            std::memcpy(image.row(y) + clip.left, first, rowBytes);
        }
    }
    detail::countWork(std::uint64_t(clip.bottom - clip.top));
}

COLORREF pixelAt(const TxImage& image, double x, double y) {
    std::int64_t px = 0;
    std::int64_t py = 0;
    if (!detail::cutCoordinate(x, detail::kCoordLimit, px) ||
        !detail::cutCoordinate(y, detail::kCoordLimit, py) || !image.contains(px, py)) {
        return CLR_INVALID;
    }
    return image.row(int(py))[px];
}

}  // namespace raster
