// Ellipses: each row's span is computed exactly from the inside test, so a row costs the same
// whatever the size of the ellipse, and only rows on the image are visited.
#include <cmath>
#include <cstring>

#include "kit/raster/raster.h"
#include "kit/raster/raster_coord.h"

namespace raster {

namespace {

using detail::UInt128;

// The box in whole pixels: columns left .. left + w - 1, rows top .. top + h - 1.
struct Box {
    std::int64_t left, top, w, h;
};

// Pixels left .. right of one row; empty when left > right.
struct Span {
    std::int64_t left = 1;
    std::int64_t right = 0;
    bool empty() const { return left > right; }
};

// With the box's continuous extent [left, left + w] x [top, top + h], the pixel (px, py) has
// its centre inside the ellipse when, with u = 2 px + 1 - (2 left + w) and
// v = 2 py + 1 - (2 top + h) (twice the centre's offset from the middle),
//     u^2 h^2 + v^2 w^2 < w^2 h^2,   that is   u^2 h^2 < w^2 (h - v)(h + v).
// All terms stay below 2^124 for sides below 2^31, and below 2^62 for sides below 2^15: the
// brush ring and dots of a frame then work in 64 bits (Wide), the same tests without the
// 128-bit products.
constexpr std::int64_t kNarrowSide = std::int64_t(1) << 15;

template <class Wide>
Span rowSpanIn(const Box& box, std::int64_t row) {
    Span span;
    if (row < box.top || row >= box.top + box.h) {
        return span;
    }
    const std::int64_t w = box.w;
    const std::int64_t h = box.h;
    const std::int64_t v = 2 * (row - box.top) + 1 - h;  // |v| <= h - 1
    const Wide bound = Wide(w) * Wide(w) * Wide(h - v) * Wide(h + v);
    const Wide hh = Wide(h) * Wide(h);
    auto inside = [&](std::int64_t u) { return Wide(u) * Wide(u) * hh < bound; };

    // u runs over values of the parity of w + 1 up to w - 1. Start from the real-valued bound
    // and settle the last step exactly; in double the estimate is off by far less than a step
    // (relative error about 1e-15 on values below 2^31).
    const double real = double(w) * std::sqrt(double(h - v) * double(h + v)) / double(h);
    std::int64_t u = real >= double(w - 1) ? w - 1 : std::int64_t(real);
    if (((u ^ (w + 1)) & 1) != 0) {
        --u;
    }
    while (u >= 0 && !inside(u)) {
        u -= 2;
    }
    while (u + 2 <= w - 1 && inside(u + 2)) {
        u += 2;
    }
    if (u < 0) {
        return span;
    }
    // px = (u - 1 + 2 left + w) / 2; the numerator is even by the parity of u.
    span.left = box.left + (w - u - 1) / 2;
    span.right = box.left + (w + u - 1) / 2;
    return span;
}

Span rowSpan(const Box& box, std::int64_t row) {
    if (box.w < kNarrowSide && box.h < kNarrowSide) return rowSpanIn<std::uint64_t>(box, row);
    return rowSpanIn<UInt128>(box, row);
}

}  // namespace

void ellipse(TxImage& image, double x0, double y0, double x1, double y1, COLORREF outline,
             COLORREF fill) {
    using namespace detail;
    CutBox corners{};
    if (!cutBox(x0, y0, x1, y1, kEllipseLimit, corners)) {
        return;
    }
    const Box box{corners.left, corners.top, corners.right - corners.left,
                  corners.bottom - corners.top};
    const bool hasOutline = outline != CLR_INVALID;
    const bool hasFill = fill != CLR_INVALID;
    if (box.w == 0 || box.h == 0 || (!hasOutline && !hasFill)) {
        return;
    }
    const COLORREF pen = pixelValue(outline);
    const COLORREF brush = pixelValue(fill);

    // Rows and columns outside the clip are left out; the outline is still worked out from the
    // rows above and below, so the clip never changes what colour a pixel gets.
    const TxPixelBox clip = image.clipBox();
    const std::int64_t firstRow = std::max<std::int64_t>(box.top, clip.top);
    const std::int64_t lastRow = std::min<std::int64_t>(box.top + box.h - 1, clip.bottom - 1);
    if (firstRow > lastRow || box.left >= clip.right || box.left + box.w <= clip.left) {
        return;
    }
    // A row drawn in full (fill or no outline) that has the same segments as the row above it
    // is a copy of that row: big dots are mostly such rows, and memcpy outruns a fill loop.
    const bool solidRows = hasFill || !hasOutline;
    struct Segments {
        std::int64_t left, innerLeft, innerRight, right;
        bool operator==(const Segments&) const = default;
    };
    const COLORREF* previousRow = nullptr;
    Segments previous{};
    Span above = rowSpan(box, firstRow - 1);
    Span current = rowSpan(box, firstRow);
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const Span below = rowSpan(box, y + 1);
        COLORREF* row = image.row(int(y));
        const COLORREF* drawn = nullptr;
        if (!current.empty()) {
            // Inside pixels: not at either end of the row and covered above and below.
            std::int64_t innerLeft = current.left;
            std::int64_t innerRight = current.right;
            if (hasOutline) {
                innerLeft = current.left + 1;
                innerRight = current.right - 1;
                if (above.empty() || below.empty()) {
                    innerRight = innerLeft - 1;
                } else {
                    innerLeft = std::max({innerLeft, above.left, below.left});
                    innerRight = std::min({innerRight, above.right, below.right});
                }
                if (innerLeft > innerRight) {  // all outline
                    innerLeft = current.right + 1;
                    innerRight = current.right;
                }
            }
            const Segments segments{current.left, innerLeft, innerRight, current.right};
            if (solidRows && previousRow != nullptr && segments == previous) {
                const std::int64_t from = std::max<std::int64_t>(current.left, clip.left);
                const std::int64_t to = std::min<std::int64_t>(current.right, clip.right - 1);
                if (from <= to) {
                    std::memcpy(row + from, previousRow + from,
                                std::size_t(to - from + 1) * sizeof(COLORREF));
                }
            } else {
                fillSpan(row, clip.left, clip.right, current.left, innerLeft - 1, pen);
                if (hasFill || !hasOutline) {
                    fillSpan(row, clip.left, clip.right, innerLeft, innerRight, brush);
                }
                fillSpan(row, clip.left, clip.right, innerRight + 1, current.right, pen);
            }
            drawn = row;
            previous = segments;
        }
        previousRow = drawn;
        above = current;
        current = below;
    }
    countWork(std::uint64_t(lastRow - firstRow + 1));
}

}  // namespace raster
