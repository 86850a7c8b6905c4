// Rectangles: border rows and columns in the outline colour, the inside in the fill colour.
#include <cstring>

#include "kit/raster.h"
#include "kit/raster_coord.h"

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
    if (left > right || top > bottom || left >= image.width || right < 0) {
        return;
    }
    const bool hasOutline = outline != CLR_INVALID;
    const bool hasFill = fill != CLR_INVALID;
    if (!hasOutline && !hasFill) {
        return;
    }
    const COLORREF pen = pixelValue(outline);
    const COLORREF brush = pixelValue(fill);

    const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
    const std::int64_t lastRow = std::min<std::int64_t>(bottom, image.height - 1);
    const std::int64_t firstColumn = std::max<std::int64_t>(left, 0);
    const std::int64_t lastColumn = std::min<std::int64_t>(right, image.width - 1);
    const std::size_t rowBytes = std::size_t(lastColumn - firstColumn + 1) * sizeof(COLORREF);
    // Inside rows that are drawn in full are all alike: the first is drawn, the others are
    // copied from it (the C library's memcpy is several times faster than a fill loop).
    const bool solidInside = !hasOutline || hasFill;
    const COLORREF* pattern = nullptr;
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        COLORREF* row = image.row(int(y));
        if (hasOutline && (y == top || y == bottom)) {
            fillSpan(row, image.width, left, right, pen);
        } else if (pattern != nullptr) {
            std::memcpy(row + firstColumn, pattern + firstColumn, rowBytes);
        } else if (!hasOutline) {
            fillSpan(row, image.width, left, right, brush);
        } else {
            fillSpan(row, image.width, left, left, pen);
            if (hasFill) {
                fillSpan(row, image.width, left + 1, right - 1, brush);
            }
            fillSpan(row, image.width, right, right, pen);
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
