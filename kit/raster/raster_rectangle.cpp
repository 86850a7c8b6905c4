// Rectangles: border rows and columns in the outline colour, the inside in the fill colour.
#include <cstring>

#include "kit/raster/raster.h"
#include "kit/raster/raster_coord.h"

namespace raster {

void rectangle(TxImage& image, double x0, double y0, double x1, double y1, COLORREF outline,
               COLORREF fill) {
    using namespace detail;
    CutBox box{};
    if (!cutBox(x0, y0, x1, y1, kCoordLimit, box)) {
        return;
    }
    // Inclusive pixel bounds of the box.
    const std::int64_t left = box.left;
    const std::int64_t right = box.right - 1;
    const std::int64_t top = box.top;
    const std::int64_t bottom = box.bottom - 1;
    const TxPixelBox clip = image.clipBox();
    if (left > right || top > bottom || left >= clip.right || right < clip.left) {
        return;
    }
    const bool hasOutline = outline != CLR_INVALID;
    const bool hasFill = fill != CLR_INVALID;
    if (!hasOutline && !hasFill) {
        return;
    }
    const COLORREF pen = pixelValue(outline);
    const COLORREF brush = pixelValue(fill);

    const std::int64_t firstRow = std::max<std::int64_t>(top, clip.top);
    const std::int64_t lastRow = std::min<std::int64_t>(bottom, clip.bottom - 1);
    const std::int64_t firstColumn = std::max<std::int64_t>(left, clip.left);
    const std::int64_t lastColumn = std::min<std::int64_t>(right, clip.right - 1);
    const std::size_t rowBytes = std::size_t(lastColumn - firstColumn + 1) * sizeof(COLORREF);
    // Inside rows that are drawn in full are all alike: the first is drawn, the others are
    // copied from it (the C library's memcpy is several times faster than a fill loop).
    const bool solidInside = !hasOutline || hasFill;
    const COLORREF* pattern = nullptr;
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        COLORREF* row = image.row(int(y));
        if (hasOutline && (y == top || y == bottom)) {
            fillSpan(row, clip.left, clip.right, left, right, pen);
        } else if (pattern != nullptr) {
            // Only the clip's columns of the pattern row were drawn, and only they are copied.
            std::memcpy(row + firstColumn, pattern + firstColumn, rowBytes);
        } else if (!hasOutline) {
            fillSpan(row, clip.left, clip.right, left, right, brush);
        } else {
            fillSpan(row, clip.left, clip.right, left, left, pen);
            if (hasFill) {
                fillSpan(row, clip.left, clip.right, left + 1, right - 1, brush);
            }
            fillSpan(row, clip.left, clip.right, right, right, pen);
        }
        if (solidInside && pattern == nullptr && !(hasOutline && (y == top || y == bottom))) {
            pattern = row;
        }
    }
    if (lastRow >= firstRow) {
        countWork(std::uint64_t(lastRow - firstRow + 1));
    }
}

}  // namespace raster
