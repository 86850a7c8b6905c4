// Stroke bands: the end dots are the ellipse's dots, the fast rows agree with the per-pixel
// rule, a band moved by whole pixels moves exactly (also over the left edge), a joined stroke
// has no gaps, and hostile values cost no more than a fill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/raster/raster.h"
#include "kit/raster/stroke_band.h"
#include "kit/raster_fixture.h"

using namespace rastertest;
using Art = std::vector<std::string>;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

Art bandArt(int w, int h, double x0, double y0, double x1, double y1, double r) {
    TxImage image(w, h);
    raster::band(image, x0, y0, x1, y1, r, kBrush);
    return art(image);
}

}  // namespace

TEST(RasterBand, ADotIsTheEllipsesDotForEveryRadiusAwayFromTheEdges) {
    std::vector<double> radii;
    for (double r = 0.5; r <= 30.0; r += 0.5) radii.push_back(r);
    for (double r : {0.1, 0.7, 1.25, 3.3, 7.9, 12.01}) radii.push_back(r);
    for (double r : radii) {
        SCOPED_TRACE(r);
        for (int cx : {40, 41}) {
            TxImage dot(90, 80);
            TxImage ellipse(90, 80);
            raster::band(dot, cx, 37, cx, 37, r, kBrush);
            raster::ellipse(ellipse, cx - r, 37 - r, cx + r, 37 + r, kBrush, kBrush);
            ASSERT_EQ(art(dot), art(ellipse)) << "centre x " << cx;
        }
    }
}

TEST(RasterBand, SmallDotsAndAShortBand) {
    // Radius 1: the 2 x 2 dot up and left of the centre; 1.5: 3 x 3 (the corners' centres lie
    // 1.41 from the middle); 2.5: a round 5 x 5 one, and its band.
    EXPECT_EQ(bandArt(6, 5, 2, 2, 2, 2, 1.0), (Art{
                                                  "......",
                                                  ".##...",
                                                  ".##...",
                                                  "......",
                                                  "......",
                                              }));
    EXPECT_EQ(bandArt(6, 5, 2, 2, 2, 2, 1.5), (Art{
                                                  "###...",
                                                  "###...",
                                                  "###...",
                                                  "......",
                                                  "......",
                                              }));
    EXPECT_EQ(bandArt(12, 7, 3, 3, 7, 4, 2.5), (Art{
                                                   ".####.......",
                                                   "########....",
                                                   "#########...",
                                                   "#########...",
                                                   ".########...",
                                                   "....####....",
                                                   "............",
                                               }));
    // A negative radius draws as the positive one; 0 and NaN draw nothing.
    EXPECT_EQ(bandArt(12, 7, 3, 3, 7, 4, -2.5), bandArt(12, 7, 3, 3, 7, 4, 2.5));
    const Art empty(5, std::string(9, '.'));
    EXPECT_EQ(bandArt(9, 5, 2, 2, 6, 2, 0.0), empty);
    EXPECT_EQ(bandArt(9, 5, 2, 2, 6, 2, kNaN), empty);
    EXPECT_EQ(bandArt(9, 5, kNaN, 2, 6, 2, 1.5), empty);
}

TEST(RasterBand, FastRowsAgreeWithThePerPixelRuleOverRandomBands) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> coordinate(-40, 100);
    std::uniform_int_distribution<int> halfSteps(0, 60);
    std::uniform_real_distribution<double> anyRadius(0.0, 25.0);
    for (int trial = 0; trial < 4000; ++trial) {
        const double x0 = coordinate(random), y0 = coordinate(random);
        // Mostly short hops, as a hand moves between frames, some long ones.
        const int spread = trial % 4 == 0 ? 140 : 12;
        std::uniform_int_distribution<int> hop(-spread, spread);
        const double x1 = x0 + hop(random), y1 = y0 + hop(random);
        const double r = trial % 3 == 0 ? anyRadius(random) : 0.5 * halfSteps(random);
        TxImage fast(61, 47);
        TxImage reference(61, 47);
        raster::band(fast, x0, y0, x1, y1, r, kBrush);
        raster::bandReference(reference, x0, y0, x1, y1, r, kBrush);
        ASSERT_EQ(art(fast), art(reference))
            << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ") r " << r;
    }
}

TEST(RasterBand, AWholePixelShiftMovesEveryPixelAlsoOverTheLeftEdge) {
    // The own stroke at x and the friend's at W / 2 + x: the same pixels, 400 columns apart,
    // also where the stroke reaches past x = 0 (where a cut toward zero would thin the dot).
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-12, 60);
    for (int trial = 0; trial < 500; ++trial) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        const double r = 0.5 * (1 + trial % 24);
        TxImage own(100, 70);
        TxImage shifted(500, 70);
        raster::band(own, x0, y0, x1, y1, r, kBrush);
        raster::band(shifted, 400 + x0, y0, 400 + x1, y1, r, kBrush);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(own.row(y)[x], shifted.row(y)[400 + x])
                    << "pixel (" << x << ", " << y << ") of (" << x0 << ", " << y0 << ") to (" << x1
                    << ", " << y1 << ") r " << r;
    }
}

TEST(RasterBand, AStrokeOfJoinedBandsIsOneConnectedLineThatCoversItsPath) {
    // Frame-to-frame points along a path with long hops, as a fast hand gives them.
    const int points[][2] = {{5, 80}, {45, 78}, {47, 10}, {110, 40}, {60, 85}, {61, 86}};
    for (double r : {0.5, 1.0, 1.5, 3.5}) {
        SCOPED_TRACE(r);
        TxImage image(120, 90);
        for (std::size_t i = 1; i < std::size(points); ++i)
            raster::band(image, points[i - 1][0], points[i - 1][1], points[i][0], points[i][1], r,
                         kBrush);
        // One 8-connected piece of ink.
        std::vector<bool> seen(image.pixels.size(), false);
        std::vector<std::pair<int, int>> todo{{points[0][0] - 1, points[0][1] - 1}};
        ASSERT_EQ(image.row(todo[0].second)[todo[0].first], kBrush);
        int reached = 0;
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            if (!image.contains(x, y) || image.row(y)[x] != kBrush) continue;
            const std::size_t at = std::size_t(y) * 120 + std::size_t(x);
            if (seen[at]) continue;
            seen[at] = true;
            ++reached;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx) todo.emplace_back(nx, ny);
        }
        EXPECT_EQ(reached, countOf(image, kBrush));
        // From a radius of 1 the pixel under every point of the path is inked. The dots'
        // centre sits half a pixel up and left for radii that are not whole.
        if (r < 1.0) continue;
        const double offset = r == std::floor(r) ? 0.0 : -0.5;
        for (std::size_t i = 1; i < std::size(points); ++i)
            for (int step = 0; step <= 400; ++step) {
                const double t = step / 400.0;
                const double x = points[i - 1][0] + (points[i][0] - points[i - 1][0]) * t + offset;
                const double y = points[i - 1][1] + (points[i][1] - points[i - 1][1]) * t + offset;
                ASSERT_EQ(image.row(int(std::floor(y)))[int(std::floor(x))], kBrush)
                    << "segment " << i << " at t = " << t;
            }
    }
}

TEST(RasterBand, HostileValuesStayOnTheImageAndCostNoMoreThanItsRows) {
    const double values[] = {kInf,       -kInf,       1e300, -1e300, 3e9,   -3e9,
                             16777216.0, -16777217.0, 0,     17,     1e-300};
    TxImage image(37, 23);
    for (double a : values)
        for (double b : values)
            for (double r : {1e300, kInf, 2e7, 5.0, 1e-9}) {
                const std::uint64_t before = raster::workDone();
                raster::band(image, a, 5, b, 9, r, kBrush);
                raster::band(image, 3, a, 30, b, r, kPen);
                raster::band(image, a, b, b, a, r, kBrush);
                EXPECT_LE(raster::workDone() - before, 3u * 23u);
            }
    // A radius beyond the image floods it, from anywhere near.
    TxImage flood(37, 23);
    raster::band(flood, -5, 900, 1000, -40, 1e30, kPen);
    EXPECT_EQ(countOf(flood, kPen), 37 * 23);
}
