// Lines of the rasteriser: first point in, last point out, one pixel per step, the tie rule,
// clipping that never changes which pixels a line has, and hostile coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/raster/raster.h"
#include "kit/raster_fixture.h"

using namespace rastertest;
using Art = std::vector<std::string>;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Art lineArt(int w, int h, double x0, double y0, double x1, double y1) {
    TxImage image(w, h);
    raster::line(image, x0, y0, x1, y1, kPen);
    return art(image);
}

struct Pixel {
    long long x, y;
    bool operator==(const Pixel&) const = default;
};

// The pixels of a line on an unbounded plane, step by step in floating point: the ideal line's
// minor coordinate at each step, rounded half away from the start. Only for short lines, where
// double is exact enough.
std::vector<Pixel> idealLine(long long x0, long long y0, long long x1, long long y1) {
    std::vector<Pixel> pixels;
    const long long dx = x1 - x0;
    const long long dy = y1 - y0;
    const long long n = std::max(std::llabs(dx), std::llabs(dy));
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        const double fx = double(x0) + t * double(dx);
        const double fy = double(y0) + t * double(dy);
        // Half away from the start: toward the end point's side.
        auto roundAway = [](double v, long long direction) {
            const double f = std::floor(v);
            const double frac = v - f;
            if (std::abs(frac - 0.5) < 1e-9) {
                return (long long)(direction > 0 ? f + 1 : f);
            }
            return (long long)std::llround(v);
        };
        pixels.push_back({roundAway(fx, dx), roundAway(fy, dy)});
    }
    return pixels;
}

// Pixels of `image` in `color`.
std::vector<Pixel> pixelsOf(const TxImage& image, COLORREF color) {
    std::vector<Pixel> out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.row(y)[x] == color) {
                out.push_back({x, y});
            }
        }
    }
    return out;
}

}  // namespace

TEST(RasterLine, LeavesOutTheLastPoint) {
    EXPECT_EQ(lineArt(7, 4, 0, 0, 5, 2), (Art{
                                             "oo.....",
                                             "..oo...",
                                             "....o..",
                                             ".......",
                                         }));
    EXPECT_EQ(lineArt(5, 5, 1, 4, 1, 0), (Art{".....", ".o...", ".o...", ".o...", ".o..."}));
    EXPECT_EQ(lineArt(5, 5, 4, 0, 0, 4), (Art{"....o", "...o.", "..o..", ".o...", "....."}));
}

TEST(RasterLine, FromAPointToItselfDrawsNothingAndOneStepDrawsTheStart) {
    EXPECT_EQ(lineArt(3, 3, 1, 1, 1, 1), Art(3, "..."));
    EXPECT_EQ(lineArt(3, 3, 1.9, 1.2, 1.1, 1.8), Art(3, "..."));  // both cut to (1, 1)
    EXPECT_EQ(lineArt(3, 3, 1, 1, 2, 2), (Art{"...", ".o.", "..."}));
    EXPECT_EQ(lineArt(3, 3, 1, 1, 0, 1), (Art{"...", ".o.", "..."}));
}

TEST(RasterLine, HalfWayTiesTakeThePixelFartherFromTheStart) {
    // The ideal line passes half-way between two rows at x = 1 and x = 3.
    EXPECT_EQ(lineArt(5, 3, 0, 0, 4, 2), (Art{"o....", ".oo..", "...o."}));
    EXPECT_EQ(lineArt(5, 3, 4, 2, 0, 0), (Art{".o...", "..oo.", "....o"}));
    // The same rule when y is the longer axis.
    EXPECT_EQ(lineArt(3, 5, 0, 0, 2, 4), (Art{"o..", ".o.", ".o.", "..o", "..."}));
}

TEST(RasterLine, MatchesTheIdealLineStepByStep) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(0, 39);
    for (int k = 0; k < 3000; ++k) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        TxImage image(40, 40);
        raster::line(image, x0, y0, x1, y1, kPen);
        std::vector<Pixel> expected = idealLine(x0, y0, x1, y1);
        // Count: max(|dx|, |dy|) distinct pixels (a line never revisits one).
        ASSERT_EQ(countOf(image, kPen), int(expected.size()))
            << x0 << "," << y0 << " " << x1 << "," << y1;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(image.row(int(expected[i].y))[expected[i].x], kPen)
                << x0 << "," << y0 << " " << x1 << "," << y1 << " step " << i;
            if (i > 0) {  // 8-connected, one step along the longer axis at a time
                ASSERT_LE(std::llabs(expected[i].x - expected[i - 1].x), 1);
                ASSERT_LE(std::llabs(expected[i].y - expected[i - 1].y), 1);
            }
        }
        if (!expected.empty()) {
            ASSERT_EQ(expected.front(), (Pixel{x0, y0}));
            ASSERT_LE(std::llabs(expected.back().x - x1), 1);
            ASSERT_LE(std::llabs(expected.back().y - y1), 1);
        }
    }
}

TEST(RasterLine, ClippingNeverChangesWhichPixelsALineHas) {
    // Lines drawn on a 16 x 12 window of a 64 x 64 plane, with ends all over the plane and far
    // beyond it, give exactly the plane's pixels that fall in the window.
    std::mt19937 random(777);
    std::uniform_int_distribution<int> near(-20, 43);
    for (int k = 0; k < 4000; ++k) {
        const int x0 = near(random), y0 = near(random), x1 = near(random), y1 = near(random);
        TxImage window(16, 12);
        // The window's origin sits at (24, 24) of the plane.
        raster::line(window, x0 - 24, y0 - 24, x1 - 24, y1 - 24, kPen);
        std::vector<Pixel> expected;
        for (const Pixel& p : idealLine(x0, y0, x1, y1)) {
            if (p.x >= 24 && p.x < 40 && p.y >= 24 && p.y < 36) {
                expected.push_back({p.x - 24, p.y - 24});
            }
        }
        std::sort(expected.begin(), expected.end(), [](const Pixel& a, const Pixel& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        ASSERT_EQ(pixelsOf(window, kPen), expected) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

TEST(RasterLine, ConsecutiveLinesMeetWithoutAGap) {
    // A polyline A -> B -> C -> D -> E: each corner is drawn by the segment leaving it, and
    // every drawn pixel is reachable from A through drawn 8-neighbours.
    const std::vector<Pixel> path = {{2, 3}, {17, 9}, {5, 14}, {5, 1}, {18, 1}};
    TxImage image(20, 16);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        raster::line(image, double(path[i].x), double(path[i].y), double(path[i + 1].x),
                     double(path[i + 1].y), kPen);
        EXPECT_EQ(image.row(int(path[i].y))[path[i].x], kPen) << "corner " << i;
    }
    EXPECT_EQ(image.row(1)[18], kPaper);  // the path's very last point is left out
    EXPECT_EQ(image.row(1)[17], kPen);

    std::vector<bool> seen(image.pixels.size(), false);
    std::deque<Pixel> queue = {path.front()};
    seen[std::size_t(path.front().y * 20 + path.front().x)] = true;
    int reached = 0;
    while (!queue.empty()) {
        const Pixel p = queue.front();
        queue.pop_front();
        ++reached;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const long long x = p.x + dx, y = p.y + dy;
                if (image.contains(x, y) && image.row(int(y))[x] == kPen &&
                    !seen[std::size_t(y * 20 + x)]) {
                    seen[std::size_t(y * 20 + x)] = true;
                    queue.push_back({x, y});
                }
            }
        }
    }
    EXPECT_EQ(reached, countOf(image, kPen));
}

TEST(RasterLine, HostileCoordinatesAreSafeAndNaNDrawsNothing) {
    const double values[] = {std::nan(""), kInf, -kInf, 1e300,        -1e300,        9.3e18,
                             -9.3e18,      1e18, -1e18, 2147483648.0, -2147483649.0, 1e9,
                             -1e9,         0,    5,     -0.0};
    TxImage image(16, 12);
    for (double a : values) {
        for (double b : values) {
            raster::line(image, a, b, 5, 5, kPen);
            raster::line(image, 5, 5, a, b, kPen);
            raster::line(image, a, 5, b, 6, kPen);
            raster::line(image, a, b, -b, -a, kPen);
        }
    }
    EXPECT_EQ(countOf(image, kPaper) + countOf(image, kPen), 16 * 12);

    for (int which = 0; which < 4; ++which) {
        double c[4] = {0, 0, 15, 11};
        c[which] = std::nan("");
        TxImage clean(16, 12);
        raster::line(clean, c[0], c[1], c[2], c[3], kPen);
        EXPECT_EQ(countOf(clean, kPaper), 16 * 12) << "coordinate " << which;
    }
}

TEST(RasterLine, FarEndsKeepTheSlopeAndCostOnlyTheVisiblePixels) {
    TxImage image(800, 600);
    std::uint64_t before = raster::workDone();
    raster::line(image, -1e18, 5, 1e18, 5, kPen);
    EXPECT_EQ(raster::workDone() - before, 800u);
    EXPECT_EQ(pixelsOf(image, kPen).size(), 800u);
    EXPECT_EQ(image.row(5)[0], kPen);
    EXPECT_EQ(image.row(5)[799], kPen);

    // From (0, 0) toward a point a trillion pixels away at slope 1/1000: the line rises one row
    // every 1000 columns, so it stays in row 0 up to x = 499 and is in row 1 from x = 500.
    TxImage slope(800, 600);
    before = raster::workDone();
    raster::line(slope, 0, 0, 1e12, 1e9, kPen);
    EXPECT_EQ(raster::workDone() - before, 800u);
    EXPECT_EQ(slope.row(0)[499], kPen);
    EXPECT_EQ(slope.row(1)[500], kPen);
    EXPECT_EQ(slope.row(1)[799], kPen);
    EXPECT_EQ(pixelsOf(slope, kPen).size(), 800u);

    // A line that misses the image entirely costs nothing.
    before = raster::workDone();
    raster::line(slope, -1e15, -1e15 + 700, 1e15, 1e15 + 700, kPen);  // passes below-left
    raster::line(slope, -1e15, -1, 1e15, -1, kPen);
    EXPECT_EQ(raster::workDone() - before, 0u);
}
