// Private to the kit (the rasteriser and the text): turning caller coordinates into integers
// it can compute with.
// Every value a caller may pass (huge, infinite, NaN) ends up either rejected or inside a range
// where the arithmetic of the primitive cannot overflow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/win_types.h"

namespace raster::detail {

// 128-bit integers for the few products that need more than 64 bits (GCC and Clang).
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// Boxes, lines and blocks: coordinates are held within +-2^60, so differences stay below 2^61
// and the products the line needs stay below 2^123.
constexpr std::int64_t kCoordLimit = std::int64_t(1) << 60;
// Ellipses: corners are held within +-2^30, so the box sides stay below 2^31 and the exact
// inside test (fourth powers of the sides) stays below 2^124.
constexpr std::int64_t kEllipseLimit = std::int64_t(1) << 30;

// Cuts `value` toward zero and holds it within [-limit, limit]. False (and `out` untouched)
// for NaN. `limit` must be at most 2^62.
inline bool cutCoordinate(double value, std::int64_t limit, std::int64_t& out) {
    if (std::isnan(value)) {
        return false;
    }
    if (value >= double(limit)) {
        out = limit;
    } else if (value <= -double(limit)) {
        out = -limit;
    } else {
        out = std::int64_t(value);  // |value| < limit: exact, cut toward zero
    }
    return true;
}

// A box as a caller gives it: the corners cut toward zero, held within [-limit, limit] and put
// in order, so left <= right and top <= bottom; right and bottom are the left-out edges.
struct CutBox {
    std::int64_t left, top, right, bottom;
};

// False (and `box` untouched) when a corner is NaN.
inline bool cutBox(double x0, double y0, double x1, double y1, std::int64_t limit, CutBox& box) {
    std::int64_t ax = 0, ay = 0, bx = 0, by = 0;
    if (!cutCoordinate(x0, limit, ax) || !cutCoordinate(y0, limit, ay) ||
        !cutCoordinate(x1, limit, bx) || !cutCoordinate(y1, limit, by)) {
        return false;
    }
    box = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    return true;
}

// What a pixel holds: the colour's low 24 bits (images keep the top byte 0).
inline COLORREF pixelValue(COLORREF color) { return color & 0x00FFFFFFu; }

// Floor and ceiling of a / b for b > 0, for any sign of a.
inline Int128 floorDiv(Int128 a, Int128 b) {
    Int128 q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return q;
}
inline Int128 ceilDiv(Int128 a, Int128 b) {
    Int128 q = a / b;
    if (a % b != 0 && a > 0) {
        ++q;
    }
    return q;
}

// Fills pixels first..last (inclusive) of `row`, cut to the columns [clipLeft, clipRight).
// No-op when empty.
inline void fillSpan(COLORREF* row, std::int64_t clipLeft, std::int64_t clipRight,
                     std::int64_t first, std::int64_t last, COLORREF value) {
    if (first < clipLeft) {
        first = clipLeft;
    }
    if (last > clipRight - 1) {
        last = clipRight - 1;
    }
    if (first <= last) {
        std::fill(row + first, row + last + 1, value);
    }
}

// Adds to the work counter (see raster::workDone).
void countWork(std::uint64_t units);

}  // namespace raster::detail
