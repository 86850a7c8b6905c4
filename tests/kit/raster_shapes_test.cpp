// Rectangles and ellipses of the rasteriser: the GDI pixel rules, small boxes, properties, and
// coordinates no caller should be able to break it with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
const double kNaN = std::nan("");

Art rectangleArt(int w, int h, double x0, double y0, double x1, double y1, COLORREF pen = kPen,
                 COLORREF brush = kBrush) {
    TxImage image(w, h);
    raster::rectangle(image, x0, y0, x1, y1, pen, brush);
    return art(image);
}

Art ellipseArt(int w, int h, double x0, double y0, double x1, double y1, COLORREF pen = kPen,
               COLORREF brush = kBrush) {
    TxImage image(w, h);
    raster::ellipse(image, x0, y0, x1, y1, pen, brush);
    return art(image);
}

// The ellipse rule pixel by pixel, written independently of the row spans the rasteriser
// computes: the centre test in exact integers, then the 4-neighbour outline test.
Art referenceEllipse(int w, int h, int left, int top, int bw, int bh) {
    auto in = [&](int x, int y) {
        if (x < left || x >= left + bw || y < top || y >= top + bh) {
            return false;
        }
        const long long u = 2LL * (x - left) + 1 - bw;
        const long long v = 2LL * (y - top) + 1 - bh;
        return u * u * bh * bh + v * v * bw * bw < 1LL * bw * bw * bh * bh;
    };
    Art rows(std::size_t(h), std::string(std::size_t(w), '.'));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (in(x, y)) {
                const bool inner = in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1);
                rows[std::size_t(y)][std::size_t(x)] = inner ? '#' : 'o';
            }
        }
    }
    return rows;
}

}  // namespace

TEST(RasterRectangle, LeavesOutTheRightAndBottomEdges) {
    EXPECT_EQ(rectangleArt(7, 6, 1, 1, 5, 4), (Art{
                                                  ".......",
                                                  ".oooo..",
                                                  ".o##o..",
                                                  ".oooo..",
                                                  ".......",
                                                  ".......",
                                              }));
}

TEST(RasterRectangle, CornersInAnyOrderGiveTheSameBox) {
    const Art expected = rectangleArt(7, 6, 1, 1, 5, 4);
    EXPECT_EQ(rectangleArt(7, 6, 5, 4, 1, 1), expected);
    EXPECT_EQ(rectangleArt(7, 6, 5, 1, 1, 4), expected);
    EXPECT_EQ(rectangleArt(7, 6, 1, 4, 5, 1), expected);
}

TEST(RasterRectangle, SmallBoxes) {
    struct Case {
        double x0, y0, x1, y1;
        Art expected;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, 4, {".....", ".....", ".....", ".....", "....."}},  // 0 wide
        {1, 1, 4, 1, {".....", ".....", ".....", ".....", "....."}},  // 0 high
        {1, 1, 2, 4, {".....", ".o...", ".o...", ".o...", "....."}},  // 1 wide
        {1, 1, 3, 4, {".....", ".oo..", ".oo..", ".oo..", "....."}},  // 2 wide
        {1, 1, 4, 4, {".....", ".ooo.", ".o#o.", ".ooo.", "....."}},  // 3 wide
        {1, 1, 4, 3, {".....", ".ooo.", ".ooo.", ".....", "....."}},  // 2 high
        {2, 2, 3, 3, {".....", ".....", "..o..", ".....", "....."}},  // 1 x 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rectangleArt(5, 5, c.x0, c.y0, c.x1, c.y1), c.expected)
            << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

TEST(RasterRectangle, NoOutlineFillsTheWholeBoxAndNoFillLeavesTheInside) {
    EXPECT_EQ(rectangleArt(5, 4, 0, 0, 4, 3, CLR_INVALID, kBrush),
              (Art{"####.", "####.", "####.", "....."}));
    TxImage image(5, 4);
    raster::fill(image, 0x123456);
    raster::rectangle(image, 0, 0, 4, 4, kPen, CLR_INVALID);
    EXPECT_EQ(image.row(1)[1], 0x123456u);
    EXPECT_EQ(image.row(2)[2], 0x123456u);
    EXPECT_EQ(image.row(0)[1], kPen);
    raster::rectangle(image, 0, 0, 4, 4, CLR_INVALID, CLR_INVALID);
    EXPECT_EQ(image.row(0)[1], kPen);
}

TEST(RasterRectangle, ClippedBoxesKeepOnlyTheBorderThatIsOnTheImage) {
    EXPECT_EQ(rectangleArt(5, 4, -1, -1, 4, 6), (Art{"###o.", "###o.", "###o.", "###o."}));
    EXPECT_EQ(rectangleArt(5, 4, 1, -3, 9, 3), (Art{".o###", ".o###", ".oooo", "....."}));
    EXPECT_EQ(rectangleArt(5, 4, 1, -3, 9, 3, kPen, CLR_INVALID),
              (Art{".o...", ".o...", ".oooo", "....."}));
}

TEST(RasterRectangle, FractionalCoordinatesAreCutTowardZero) {
    EXPECT_EQ(rectangleArt(5, 4, 1.9, 0.999, 3.99, 2.5), rectangleArt(5, 4, 1, 0, 3, 2));
    // Toward zero, not down: -0.7 becomes 0, so the box starts at column 0.
    EXPECT_EQ(rectangleArt(5, 4, -0.7, -0.7, 2.2, 2.2), rectangleArt(5, 4, 0, 0, 2, 2));
}

TEST(RasterRectangle, BoxesThatTileARegionLeaveNoGapsAndNoOverlaps) {
    // A 24 x 18 region cut at uneven columns and rows; each box filled and outlined with a
    // colour of its own (so each box adds one to every pixel it touches).
    const std::vector<int> xs = {0, 1, 4, 5, 11, 13, 24};
    const std::vector<int> ys = {0, 3, 4, 9, 10, 18};
    std::vector<int> coverage(24 * 18, 0);
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            TxImage image(24, 18);
            raster::rectangle(image, xs[i], ys[j], xs[i + 1], ys[j + 1], kPen, kBrush);
            for (std::size_t k = 0; k < image.pixels.size(); ++k) {
                coverage[k] += image.pixels[k] != kPaper ? 1 : 0;
            }
        }
    }
    for (std::size_t k = 0; k < coverage.size(); ++k) {
        ASSERT_EQ(coverage[k], 1) << "pixel " << k % 24 << "," << k / 24;
    }
}

TEST(RasterEllipse, TheBrushDotOfRadiusOneCoversTwoByTwoPixels) {
    TxImage image(8, 6);
    raster::ellipse(image, 2, 1, 4, 3, kPen, kBrush);
    EXPECT_EQ(art(image), (Art{
                              "........",
                              "..oo....",
                              "..oo....",
                              "........",
                              "........",
                              "........",
                          }));
}

TEST(RasterEllipse, Fixtures) {
    EXPECT_EQ(ellipseArt(11, 9, 1, 1, 10, 8), (Art{
                                                  "...........",
                                                  "...ooooo...",
                                                  "..o#####o..",
                                                  ".o#######o.",
                                                  ".o#######o.",
                                                  ".o#######o.",
                                                  "..o#####o..",
                                                  "...ooooo...",
                                                  "...........",
                                              }));
    EXPECT_EQ(ellipseArt(6, 6, 1, 1, 5, 5), (Art{
                                                "......",
                                                "..oo..",
                                                ".o##o.",
                                                ".o##o.",
                                                "..oo..",
                                                "......",
                                            }));
    // Thin and long: the tips are cut where the pixel centres leave the ellipse.
    EXPECT_EQ(ellipseArt(4, 8, 1, 0, 3, 8),
              (Art{"....", ".oo.", ".oo.", ".oo.", ".oo.", ".oo.", ".oo.", "...."}));
}

TEST(RasterEllipse, SmallBoxes) {
    struct Case {
        double x0, y0, x1, y1;
        Art expected;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, 4, {".....", ".....", ".....", ".....", "....."}},  // 0 wide
        {1, 1, 4, 1, {".....", ".....", ".....", ".....", "....."}},  // 0 high
        {2, 2, 3, 3, {".....", ".....", "..o..", ".....", "....."}},  // 1 x 1
        {1, 1, 2, 3, {".....", ".o...", ".o...", ".....", "....."}},  // 1 x 2
        {1, 1, 3, 2, {".....", ".oo..", ".....", ".....", "....."}},  // 2 x 1
        {1, 1, 3, 3, {".....", ".oo..", ".oo..", ".....", "....."}},  // 2 x 2
        {1, 1, 4, 4, {".....", ".ooo.", ".o#o.", ".ooo.", "....."}},  // 3 x 3
        {2, 0, 3, 5, {"..o..", "..o..", "..o..", "..o..", "..o.."}},  // 1 wide, full column
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ellipseArt(5, 5, c.x0, c.y0, c.x1, c.y1), c.expected)
            << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

TEST(RasterEllipse, NoOutlineFillsTheWholeShapeAndNoFillLeavesTheInside) {
    EXPECT_EQ(ellipseArt(6, 6, 1, 1, 5, 5, CLR_INVALID, kBrush),
              (Art{"......", "..##..", ".####.", ".####.", "..##..", "......"}));
    EXPECT_EQ(ellipseArt(6, 6, 1, 1, 5, 5, kPen, CLR_INVALID),
              (Art{"......", "..oo..", ".o..o.", ".o..o.", "..oo..", "......"}));
    EXPECT_EQ(ellipseArt(6, 6, 1, 1, 5, 5, CLR_INVALID, CLR_INVALID), Art(6, "......"));
}

TEST(RasterEllipse, MatchesThePixelByPixelRuleForEveryBoxUpToFourteenAndOffTheEdges) {
    // Every box up to 14 x 14, at positions that put it inside, across each edge and corner of
    // a 12 x 10 image; corners also given in reverse order.
    const int positions[] = {-9, -3, -1, 0, 2, 5};
    for (int bw = 1; bw <= 14; ++bw) {
        for (int bh = 1; bh <= 14; ++bh) {
            for (int px : positions) {
                for (int py : positions) {
                    const Art expected = referenceEllipse(12, 10, px, py, bw, bh);
                    ASSERT_EQ(ellipseArt(12, 10, px, py, px + bw, py + bh), expected)
                        << bw << "x" << bh << " at " << px << "," << py;
                    ASSERT_EQ(ellipseArt(12, 10, px + bw, py + bh, px, py), expected)
                        << "reversed " << bw << "x" << bh << " at " << px << "," << py;
                }
            }
        }
    }
}

TEST(RasterEllipse, HugeBoxesFollowThePixelRuleExactlyWhereTheirEdgeCrossesTheImage) {
    // Sides from 1 to 2^31 - 1, placed so that the left end or the top end of the ellipse lies
    // on or near a 64 x 48 image; each pixel is checked with the exact centre test.
    __extension__ typedef unsigned __int128 U128;
    std::mt19937_64 random(2024);
    auto side = [&] {  // spread evenly over the orders of magnitude
        const int bits = int(random() % 31) + 1;
        return std::int64_t(random() % (std::uint64_t(1) << bits)) | 1;
    };
    for (int k = 0; k < 400; ++k) {
        const std::int64_t w = side() + std::int64_t(random() % 2);
        const std::int64_t h = side() + std::int64_t(random() % 2);
        const std::int64_t jitter = std::int64_t(random() % 61) - 30;
        std::int64_t left, top;
        if (k % 2 == 0) {  // the left end, near the middle rows
            left = std::int64_t(random() % 70) - 5;
            top = 24 - h / 2 + jitter;
        } else {  // the top end, near the middle columns
            top = std::int64_t(random() % 55) - 5;
            left = 32 - w / 2 + jitter;
        }
        if (left < -(std::int64_t(1) << 30) || left + w > (std::int64_t(1) << 30) ||
            top < -(std::int64_t(1) << 30) || top + h > (std::int64_t(1) << 30)) {
            continue;  // beyond the range the ellipse holds its corners to
        }
        TxImage image(64, 48);
        raster::ellipse(image, double(left), double(top), double(left + w), double(top + h),
                        CLR_INVALID, kBrush);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                bool in = false;
                if (x >= left && x < left + w && y >= top && y < top + h) {
                    const std::int64_t u = 2 * (x - left) + 1 - w;
                    const std::int64_t v = 2 * (y - top) + 1 - h;
                    const U128 uu = U128(u < 0 ? -u : u), vv = U128(v < 0 ? -v : v);
                    const U128 ww = U128(w), hh = U128(h);
                    in = uu * uu * hh * hh + vv * vv * ww * ww < ww * ww * hh * hh;
                }
                ASSERT_EQ(image.row(y)[x] == kBrush, in) << "box " << left << "," << top << " " << w
                                                         << "x" << h << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(RasterEllipse, LargeEllipsesAreSymmetricAndStayInTheirBox) {
    struct Box {
        int x0, y0, x1, y1;
    };
    for (const Box b : {Box{3, 5, 120, 61}, Box{0, 0, 127, 99}, Box{10, 2, 11, 97},
                        Box{1, 40, 126, 43}, Box{20, 20, 83, 83}}) {
        TxImage image(128, 100);
        raster::ellipse(image, b.x0, b.y0, b.x1, b.y1, kPen, kBrush);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const COLORREF c = image.row(y)[x];
                const bool inBox = x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
                if (!inBox) {
                    ASSERT_EQ(c, kPaper) << x << "," << y;
                    continue;
                }
                const int mx = b.x0 + b.x1 - 1 - x;  // mirror across the vertical centre line
                const int my = b.y0 + b.y1 - 1 - y;
                ASSERT_EQ(c, image.row(y)[mx]) << x << "," << y;
                ASSERT_EQ(c, image.row(my)[x]) << x << "," << y;
            }
        }
        // The middle row and column reach the edges of the box (odd sides or long enough
        // ones; a thin even-sided ellipse has its tips cut).
        const int midY = (b.y0 + b.y1) / 2;
        const int midX = (b.x0 + b.x1) / 2;
        EXPECT_EQ(image.row(midY)[b.x0], kPen);
        EXPECT_EQ(image.row(midY)[b.x1 - 1], kPen);
        EXPECT_EQ(image.row(b.y0)[midX], kPen);
        EXPECT_EQ(image.row(b.y1 - 1)[midX], kPen);
    }
}

TEST(RasterShapes, HostileCoordinatesAreSafe) {
    const double values[] = {kNaN,  kInf,         -kInf,         1e300,        -1e300,  1e18,
                             -1e18, 2147483647.0, -2147483648.0, 4294967296.0, -9.3e18, 1e9,
                             -1e9,  -0.0,         3.5,           -2.5};
    TxImage image(16, 12);
    for (double a : values) {
        for (double b : values) {
            raster::rectangle(image, a, b, 8, 6, kPen, kBrush);
            raster::rectangle(image, 4, 3, a, b, kPen, kBrush);
            raster::rectangle(image, a, 3, b, 9, kPen, kBrush);
            raster::ellipse(image, a, b, 8, 6, kPen, kBrush);
            raster::ellipse(image, 4, 3, a, b, kPen, kBrush);
            raster::ellipse(image, a, 3, b, 9, kPen, kBrush);
            raster::ellipse(image, a, b, -a, -b, kPen, kBrush);
        }
    }
    // Whatever was drawn, only the two colours were written.
    EXPECT_EQ(countOf(image, kPaper) + countOf(image, kPen) + countOf(image, kBrush),
              int(image.pixels.size()));
}

TEST(RasterShapes, ANaNCoordinateDrawsNothing) {
    for (int which = 0; which < 4; ++which) {
        double c[4] = {1, 1, 9, 7};
        c[which] = kNaN;
        TxImage image(10, 8);
        raster::rectangle(image, c[0], c[1], c[2], c[3], kPen, kBrush);
        raster::ellipse(image, c[0], c[1], c[2], c[3], kPen, kBrush);
        EXPECT_EQ(countOf(image, kPaper), 80) << "coordinate " << which;
    }
}

TEST(RasterShapes, InfiniteBoxesCoverTheImageWithFill) {
    TxImage image(10, 8);
    raster::rectangle(image, -kInf, -kInf, kInf, kInf, kPen, kBrush);
    EXPECT_EQ(countOf(image, kBrush), 80);
    raster::rectangle(image, -kInf, 2, 3, kInf, kPen, CLR_INVALID);
    // Only the right border column (x = 2) and the top row (y = 2) are on the image.
    EXPECT_EQ(art(image)[4], "##o#######");
    EXPECT_EQ(art(image)[2], "ooo#######");
}

TEST(RasterShapes, AHugeEllipseCostsNoMoreThanTheRowsOfTheImage) {
    // A dot of radius 1e9 centred on an 800 x 600 canvas: every pixel is inside it and far from
    // its outline, and only the image's rows are visited.
    TxImage image(800, 600);
    const std::uint64_t before = raster::workDone();
    raster::ellipse(image, 400 - 1e9, 300 - 1e9, 400 + 1e9, 300 + 1e9, kPen, kBrush);
    EXPECT_EQ(raster::workDone() - before, 600u);
    EXPECT_EQ(countOf(image, kBrush), 800 * 600);

    // Its outline, where it crosses the image, is still one pixel of a smooth curve: the left
    // edge of a circle of radius 5e8 whose leftmost point is column 10, row 300.
    TxImage edge(800, 600);
    raster::ellipse(edge, 10, 300 - 5e8, 10 + 1e9, 300 + 5e8, kPen, kBrush);
    EXPECT_EQ(edge.row(300)[9], kPaper);
    EXPECT_EQ(edge.row(300)[10], kPen);
    EXPECT_EQ(edge.row(300)[11], kBrush);
    EXPECT_EQ(edge.row(0)[9], kPaper);  // 300 rows up the edge has moved by 0.00009 pixels
    EXPECT_EQ(edge.row(0)[10], kPen);

    // A rectangle of the same size is the same: rows of the image only.
    const std::uint64_t mid = raster::workDone();
    raster::rectangle(image, -1e15, -1e15, 1e15, 1e15, kPen, kBrush);
    EXPECT_EQ(raster::workDone() - mid, 600u);
}

TEST(RasterShapes, ShapesOffTheImageCostNothing) {
    TxImage image(50, 40);
    const std::uint64_t before = raster::workDone();
    raster::ellipse(image, -1e9, 41, 1e9, 1e9, kPen, kBrush);
    raster::ellipse(image, 51, -1e9, 1e9, 1e9, kPen, kBrush);
    raster::rectangle(image, -1e18, -1e18, 1e18, -1, kPen, kBrush);
    EXPECT_EQ(raster::workDone() - before, 0u);
    EXPECT_EQ(countOf(image, kPaper), 50 * 40);
}

TEST(RasterFill, FillsEveryPixelAndNoneMeansNothing) {
    TxImage image(7, 3);
    raster::fill(image, 0x00ABCDEF);
    EXPECT_EQ(countOf(image, 0x00ABCDEF), 21);
    raster::fill(image, CLR_INVALID);
    EXPECT_EQ(countOf(image, 0x00ABCDEF), 21);
    // Pixels keep their top byte 0.
    raster::fill(image, 0x7F123456);
    EXPECT_EQ(countOf(image, 0x00123456), 21);
}

TEST(RasterFill, PixelReadsOutsideTheImageGiveInvalid) {
    TxImage image(4, 3);
    image.row(2)[3] = 0x00112233;
    EXPECT_EQ(raster::pixelAt(image, 3, 2), 0x00112233u);
    EXPECT_EQ(raster::pixelAt(image, 3.9, 2.9), 0x00112233u);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{4, 0},
                                                                     {0, 3},
                                                                     {-1, 0},
                                                                     {0, -1},
                                                                     {kNaN, 0},
                                                                     {0, kNaN},
                                                                     {kInf, 0},
                                                                     {-kInf, 0},
                                                                     {1e300, 1},
                                                                     {-4294967296.0, 1}}) {
        EXPECT_EQ(raster::pixelAt(image, x, y), CLR_INVALID) << x << "," << y;
    }
    // -0.5 is cut toward zero to column 0, which is on the image.
    EXPECT_EQ(raster::pixelAt(image, -0.5, -0.5), 0x000000u);
}
