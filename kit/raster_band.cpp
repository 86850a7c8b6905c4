// Stroke bands: each image row's run of pixels is worked out exactly from the three pieces the
// band is made of (the two end dots and the strip between their tangent lines), so a row costs
// the same whatever the band's size, and only rows on the image are visited.
//
// All tests work in doubled coordinates, where pixel (px, py) has its centre at
// (2 px + 1, 2 py + 1) and the end dots have diameter `side`: a pixel is in the band when its
// doubled centre P lies closer than `side` to the doubled segment from A to A + D.
#include "kit/raster_band.h"

#include <algorithm>
#include <cmath>

#include "kit/raster_coord.h"

namespace raster {

namespace {

using detail::Int128;

// Centres and the radius are held here; every product below then stays far inside 128 bits
// (doubled coordinates below 2^27, squared distances times squared lengths below 2^110).
constexpr std::int64_t kBandLimit = std::int64_t(1) << 24;

// A run of pixels first .. last of one row; empty when first > last.
struct Run {
    Int128 first = 1;
    Int128 last = 0;
    bool empty() const { return first > last; }
};

Run hull(const Run& a, const Run& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

Run intersect(const Run& a, const Run& b) {
    return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// The largest m >= 0 with m * m <= n, for 0 <= n < 2^62.
std::int64_t floorSqrt(std::int64_t n) {
    auto m = std::int64_t(std::sqrt(double(n)));
    while (m > 0 && m * m > n) --m;
    while ((m + 1) * (m + 1) <= n) ++m;
    return m;
}

// The pixels px with lo <= a * px + b <= hi.
Run solveLinear(Int128 a, Int128 b, Int128 lo, Int128 hi) {
    constexpr Int128 kAll = Int128(1) << 100;
    if (a == 0) {
        if (b >= lo && b <= hi) return {-kAll, kAll};
        return {};
    }
    if (a < 0) {
        a = -a;
        b = -b;
        const Int128 newLo = -hi;
        hi = -lo;
        lo = newLo;
    }
    return {detail::ceilDiv(lo - b, a), detail::floorDiv(hi - b, a)};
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
    return {detail::floorDiv(cx - 1 - m, 2), detail::floorDiv(cx - 1 + m, 2)};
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

    // Rows spanned by the two end boxes, cut to the image.
    const std::int64_t topEnd = std::min(g.centreY, g.centreY + g.dy) - g.below;
    const std::int64_t bottomEnd = std::max(g.centreY, g.centreY + g.dy) + g.above - 1;
    const std::int64_t firstRow = std::max<std::int64_t>(topEnd, 0);
    const std::int64_t lastRow = std::min<std::int64_t>(bottomEnd, image.height - 1);
    if (firstRow > lastRow) return;

    // Doubled centres of the two ends, and the doubled step between them.
    const std::int64_t ax = 2 * g.centreX + g.above - g.below;
    const std::int64_t ay = 2 * g.centreY + g.above - g.below;
    const std::int64_t ddx = 2 * g.dx;
    const std::int64_t ddy = 2 * g.dy;
    const Int128 lengthSquared = Int128(ddx) * ddx + Int128(ddy) * ddy;
    // The strip: |cross(P - A, D)| < side * |D|, that is |cross| <= reach.
    std::int64_t reach = 0;
    if (lengthSquared > 0) {
        const Int128 bound = Int128(side) * side * lengthSquared;  // below 2^110
        // reach = floor(sqrt(bound - 1)); bound is below 2^110, its root below 2^55.
        auto r = Int128(std::sqrt(double(bound - 1)));
        while (r > 0 && r * r > bound - 1) --r;
        while ((r + 1) * (r + 1) <= bound - 1) ++r;
        reach = std::int64_t(r);
    }
    const Run columns{0, Int128(image.width - 1)};

    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        const std::int64_t doubledRow = 2 * y + 1;
        Run run = hull(dotRun(ax, ay, side, doubledRow), dotRun(ax + ddx, ay + ddy, side, doubledRow));
        if (lengthSquared > 0) {
            // With P = (2 px + 1, doubledRow) and p = P - A, both tests are linear in px:
            // 0 <= p . D <= |D|^2 (between the ends) and -reach <= cross(p, D) <= reach.
            const Int128 px0 = Int128(1) - ax;  // p.x at px = 0
            const Int128 py = Int128(doubledRow) - ay;
            const Run along = solveLinear(Int128(2) * ddx, px0 * ddx + py * ddy, 0, lengthSquared);
            const Run across = solveLinear(Int128(2) * ddy, px0 * ddy - py * ddx, -Int128(reach),
                                           Int128(reach));
            run = hull(run, intersect(along, across));
        }
        run = intersect(run, columns);
        if (!run.empty()) {
            COLORREF* row = image.row(int(y));
            std::fill(row + std::int64_t(run.first), row + std::int64_t(run.last) + 1, value);
        }
    }
    detail::countWork(std::uint64_t(lastRow - firstRow + 1));
}

}  // namespace raster
