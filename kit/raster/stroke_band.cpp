// Stroke bands: each image row's run of pixels is worked out exactly from the three pieces the
// band is made of (the two end dots and the strip between their tangent lines), so a row costs
// the same whatever the band's size, and only rows on the image are visited.
//
// All tests work in doubled coordinates, where pixel (px, py) has its centre at
// (2 px + 1, 2 py + 1) and the end dots have diameter `side`: a pixel is in the band when its
// doubled centre P lies closer than `side` to the doubled segment from A to A + D.
#include "kit/raster/stroke_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/raster/raster_coord.h"

namespace raster {

namespace {

using detail::Int128;

// Centres and the radius are held here; every product below then stays far inside 128 bits
// (doubled coordinates below 2^27, squared distances times squared lengths below 2^110).
constexpr std::int64_t kBandLimit = std::int64_t(1) << 24;

// Per-row values stay within 64 bits: doubled coordinates below 2^26, steps below 2^27, their
// products below 2^54. Only the strip's width bound (side^2 |D|^2) needs 128 bits, once a band.

// A run of pixels first .. last of one row; empty when first > last.
struct Run {
    std::int64_t first = 1;
    std::int64_t last = 0;
    bool empty() const { return first > last; }
    bool operator==(const Run&) const = default;
};

Run hull(const Run& a, const Run& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

Run intersect(const Run& a, const Run& b) {
    return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

std::int64_t floorDiv64(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
std::int64_t ceilDiv64(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return q;
}

// The largest m >= 0 with m * m <= n, for 0 <= n < 2^62.
std::int64_t floorSqrt(std::int64_t n) {
    auto m = std::int64_t(std::sqrt(double(n)));
    while (m > 0 && m * m > n) --m;
    while ((m + 1) * (m + 1) <= n) ++m;
    return m;
}

// The pixels px with lo <= a * px + b <= hi (|values| below 2^56).
Run solveLinear(std::int64_t a, std::int64_t b, std::int64_t lo, std::int64_t hi) {
    constexpr std::int64_t kAll = std::int64_t(1) << 60;
    if (a == 0) {
        if (b >= lo && b <= hi) return {-kAll, kAll};
        return {};
    }
    if (a < 0) {
        a = -a;
        b = -b;
        const std::int64_t newLo = -hi;
        hi = -lo;
        lo = newLo;
    }
    return {ceilDiv64(lo - b, a), floorDiv64(hi - b, a)};
}

// The row's pixels inside the dot of diameter `side` whose doubled centre is (cx, cy).
Run dotRun(std::int64_t cx, std::int64_t cy, std::int64_t side, std::int64_t doubledRow) {
    const std::int64_t v = doubledRow - cy;
    if (v <= -side || v >= side) return {};
    const std::int64_t room = side * side - v * v;  // u * u < room
    std::int64_t m = floorSqrt(room - 1);
    // u = 2 px + 1 - cx has the parity of 1 - cx.
    if (((m ^ (1 - cx)) & 1) != 0) --m;
    if (m < 0) return {};
    return {floorDiv64(cx - 1 - m, 2), floorDiv64(cx - 1 + m, 2)};
}

}  // namespace

bool bandGeometry(double x0, double y0, double x1, double y1, double radius,
                  BandGeometry& geometry) {
    using detail::cutCoordinate;
    BandGeometry g;
    std::int64_t endX = 0, endY = 0;
    if (!cutCoordinate(x0, kBandLimit, g.centreX) || !cutCoordinate(y0, kBandLimit, g.centreY) ||
        !cutCoordinate(x1, kBandLimit, endX) || !cutCoordinate(y1, kBandLimit, endY) ||
        std::isnan(radius)) {
        return false;
    }
    const double size = std::min(std::fabs(radius), double(kBandLimit));
    g.below = std::int64_t(std::ceil(size));
    g.above = std::int64_t(std::floor(size));
    if (g.side() == 0) return false;
    g.dx = endX - g.centreX;
    g.dy = endY - g.centreY;
    geometry = g;
    return true;
}

void band(TxImage& image, double x0, double y0, double x1, double y1, double radius,
          COLORREF color) {
    BandGeometry g;
    if (color == CLR_INVALID || !bandGeometry(x0, y0, x1, y1, radius, g)) return;
    const COLORREF value = detail::pixelValue(color);
    const std::int64_t side = g.side();

    // Rows spanned by the two end boxes, cut to the image's clip.
    const TxPixelBox clip = image.clipBox();
    const std::int64_t topEnd = std::min(g.centreY, g.centreY + g.dy) - g.below;
    const std::int64_t bottomEnd = std::max(g.centreY, g.centreY + g.dy) + g.above - 1;
    const std::int64_t firstRow = std::max<std::int64_t>(topEnd, clip.top);
    const std::int64_t lastRow = std::min<std::int64_t>(bottomEnd, clip.bottom - 1);
    const std::int64_t leftEnd = std::min(g.centreX, g.centreX + g.dx) - g.below;
    const std::int64_t rightEnd = std::max(g.centreX, g.centreX + g.dx) + g.above - 1;
    if (firstRow > lastRow || leftEnd >= clip.right || rightEnd < clip.left) return;

    // Doubled centres of the two ends, and the doubled step between them.
    const std::int64_t ax = 2 * g.centreX + g.above - g.below;
    const std::int64_t ay = 2 * g.centreY + g.above - g.below;
    const std::int64_t ddx = 2 * g.dx;
    const std::int64_t ddy = 2 * g.dy;
    const std::int64_t lengthSquared = ddx * ddx + ddy * ddy;
    // The strip: |cross(P - A, D)| < side * |D|, that is |cross| <= reach.
    std::int64_t reach = 0;
    if (lengthSquared > 0) {
        const Int128 bound = Int128(side) * side * lengthSquared;  // below 2^110
        // reach = floor(sqrt(bound - 1)), below 2^55.
        auto r = Int128(std::sqrt(double(bound - 1)));
        while (r > 0 && r * r > bound - 1) --r;
        while ((r + 1) * (r + 1) <= bound - 1) ++r;
        reach = std::int64_t(r);
    }
    const Run columns{clip.left, clip.right - 1};

    // A row with the same run as the row above is a copy of it: wide bands are mostly such
    // rows, and memcpy outruns a fill loop.
    const COLORREF* previousRow = nullptr;
    Run previous;
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const std::int64_t doubledRow = 2 * y + 1;
        // Each piece is worked out only while the row is not yet covered from edge to edge.
        auto covered = [&](const Run& r) {
            return r.first <= columns.first && r.last >= columns.last;
        };
        Run run = dotRun(ax, ay, side, doubledRow);
        if (!covered(run)) run = hull(run, dotRun(ax + ddx, ay + ddy, side, doubledRow));
        if (lengthSquared > 0 && !covered(run)) {
            // With P = (2 px + 1, doubledRow) and p = P - A, both tests are linear in px:
            // 0 <= p . D <= |D|^2 (between the ends) and -reach <= cross(p, D) <= reach.
            const std::int64_t px0 = 1 - ax;  // p.x at px = 0
            const std::int64_t py = doubledRow - ay;
            const Run along = solveLinear(2 * ddx, px0 * ddx + py * ddy, 0, lengthSquared);
            const Run across = solveLinear(2 * ddy, px0 * ddy - py * ddx, -reach, reach);
            run = hull(run, intersect(along, across));
        }
        run = intersect(run, columns);
        COLORREF* row = image.row(int(y));
        if (run.empty()) {
            previousRow = nullptr;
            continue;
        }
        if (previousRow != nullptr && run == previous) {
            // From the first row of the repeat, which stays in the nearest cache.
            std::memcpy(row + run.first, previousRow + run.first,
                        std::size_t(run.last - run.first + 1) * sizeof(COLORREF));
        } else {
            std::fill(row + run.first, row + run.last + 1, value);
            previousRow = row;
            previous = run;
        }
    }
    detail::countWork(std::uint64_t(lastRow - firstRow + 1));
}

}  // namespace raster
