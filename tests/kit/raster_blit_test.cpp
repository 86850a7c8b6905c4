// Block copies of the rasteriser: cut at every edge of both images, negative offsets, copies
// within one image that overlap, the transparent colour, and hostile values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kit/raster/raster.h"
#include "kit/raster_fixture.h"

using namespace rastertest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr COLORREF kBackground = 0x00EEEEEE;

// A source whose every pixel names its own position: 0x00YYXX + 0x010101 (never black).
TxImage numberedImage(int w, int h) {
    TxImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.row(y)[x] = COLORREF((y + 1) << 8 | (x + 1)) | 0x010000;
        }
    }
    return image;
}

// What a copy must leave in dest, pixel by pixel: dest pixel (dx, dy) takes the source pixel
// at the same offset inside the block when both exist.
TxImage expectedCopy(const TxImage& dest, const TxImage& src, long long x, long long y, long long w,
                     long long h, long long xs, long long ys) {
    TxImage out = dest;
    for (int dy = 0; dy < dest.height; ++dy) {
        for (int dx = 0; dx < dest.width; ++dx) {
            const long long ox = dx - x, oy = dy - y;
            if (ox < 0 || oy < 0 || ox >= w || oy >= h || !src.contains(xs + ox, ys + oy)) {
                continue;
            }
            out.row(dy)[dx] = src.row(int(ys + oy))[xs + ox];
        }
    }
    return out;
}

struct BlockCase {
    const char* what;
    long long x, y, w, h, xs, ys;
};

// Every edge of the destination (8 x 7) and of the source (6 x 5), both offsets negative,
// blocks larger than either image, and blocks that miss.
const std::vector<BlockCase> kBlockCases = {
    {"inside both", 1, 2, 3, 2, 1, 1},
    {"whole source", 0, 0, 6, 5, 0, 0},
    {"dest left edge", -2, 1, 4, 3, 0, 0},
    {"dest top edge", 1, -2, 4, 3, 0, 0},
    {"dest right edge", 6, 1, 4, 3, 0, 0},
    {"dest bottom edge", 1, 5, 4, 3, 0, 0},
    {"source left edge", 2, 2, 4, 2, -3, 0},
    {"source top edge", 2, 2, 3, 4, 1, -2},
    {"source right edge", 0, 0, 5, 2, 4, 1},
    {"source bottom edge", 0, 0, 2, 5, 1, 3},
    {"both negative", -1, -2, 5, 5, -2, -1},
    {"dest negative, source beyond", -3, -3, 9, 9, 2, 2},
    {"larger than both", -10, -10, 100, 100, -7, -9},
    {"left of dest", -5, 0, 5, 5, 0, 0},
    {"below dest", 0, 7, 5, 5, 0, 0},
    {"beyond source", 0, 0, 5, 5, 6, 0},
    {"above source", 0, 0, 5, 5, 0, -5},
    {"zero width", 1, 1, 0, 3, 0, 0},
    {"negative height", 1, 1, 3, -3, 0, 0},
};

}  // namespace

TEST(RasterBlit, CopiesAreCutAtEveryEdgeOfBothImages) {
    const TxImage src = numberedImage(6, 5);
    for (const BlockCase& c : kBlockCases) {
        TxImage dest(8, 7);
        raster::fill(dest, kBackground);
        const TxImage expected = expectedCopy(dest, src, c.x, c.y, c.w, c.h, c.xs, c.ys);
        raster::copyBlock(dest, double(c.x), double(c.y), double(c.w), double(c.h), src,
                          double(c.xs), double(c.ys));
        EXPECT_EQ(dest.pixels, expected.pixels) << c.what;
    }
}

TEST(RasterBlit, NegativeOffsetsShiftBothSidesTogether) {
    const TxImage src = numberedImage(6, 5);
    TxImage dest(8, 7);
    // Starting two columns left of dest: dest column 0 gets source column 2.
    raster::copyBlock(dest, -2, 0, 4, 1, src, 0, 0);
    EXPECT_EQ(dest.row(0)[0], src.row(0)[2]);
    EXPECT_EQ(dest.row(0)[1], src.row(0)[3]);
    EXPECT_EQ(dest.row(0)[2], 0x000000u);
    // Starting one row above the source: source row 0 lands on dest row 4, not row 3.
    raster::copyBlock(dest, 5, 3, 1, 3, src, 0, -1);
    EXPECT_EQ(dest.row(3)[5], 0x000000u);
    EXPECT_EQ(dest.row(4)[5], src.row(0)[0]);
    EXPECT_EQ(dest.row(5)[5], src.row(1)[0]);
    EXPECT_EQ(dest.row(6)[5], 0x000000u);
}

TEST(RasterBlit, TransparentCopiesLeaveOutTheKeyColourInTheLowTwentyFourBits) {
    TxImage src = numberedImage(6, 5);
    src.row(1)[1] = 0x000000;
    src.row(2)[3] = 0x000000;
    src.row(3)[0] = 0x00ABCDEF;
    for (const BlockCase& c : kBlockCases) {
        TxImage dest(8, 7);
        raster::fill(dest, kBackground);
        TxImage expected = expectedCopy(dest, src, c.x, c.y, c.w, c.h, c.xs, c.ys);
        for (std::size_t k = 0; k < expected.pixels.size(); ++k) {
            if (expected.pixels[k] == 0x000000) {
                expected.pixels[k] = kBackground;  // left out: dest keeps its pixel
            }
        }
        // The key's top byte does not take part in the comparison.
        raster::copyBlockTransparent(dest, double(c.x), double(c.y), double(c.w), double(c.h), src,
                                     double(c.xs), double(c.ys), 0xFF000000);
        EXPECT_EQ(dest.pixels, expected.pixels) << c.what;
    }
    TxImage dest(8, 7);
    raster::copyBlockTransparent(dest, 0, 0, 6, 5, src, 0, 0, 0x00ABCDEF);
    EXPECT_EQ(dest.row(3)[0], 0x000000u);  // keyed out
    EXPECT_EQ(dest.row(1)[1], 0x000000u);  // black copied (it is black anyway)
    EXPECT_EQ(dest.row(0)[0], src.row(0)[0]);
}

TEST(RasterBlit, OverlappingCopiesWithinOneImageActLikeMemmove) {
    struct Shift {
        long long x, y, w, h, xs, ys;
    };
    const std::vector<Shift> shifts = {
        {1, 0, 7, 6, 0, 0}, {0, 0, 7, 6, 1, 0},  {0, 1, 9, 5, 0, 0},   {0, 0, 9, 5, 0, 1},
        {2, 3, 6, 4, 0, 0}, {0, 0, 6, 4, 2, 3},  {3, 0, 5, 6, 1, 1},   {1, 1, 5, 5, 3, 0},
        {0, 0, 9, 6, 0, 0}, {-1, 2, 9, 6, 1, 0}, {4, 4, 9, 9, -2, -3},
    };
    for (bool transparent : {false, true}) {
        for (const Shift& s : shifts) {
            TxImage image = numberedImage(9, 6);
            const TxImage snapshot = image;  // the source as it was before any write
            const TxImage expected = expectedCopy(image, snapshot, s.x, s.y, s.w, s.h, s.xs, s.ys);
            if (transparent) {
                raster::copyBlockTransparent(image, double(s.x), double(s.y), double(s.w),
                                             double(s.h), image, double(s.xs), double(s.ys),
                                             0x000000);
            } else {
                raster::copyBlock(image, double(s.x), double(s.y), double(s.w), double(s.h), image,
                                  double(s.xs), double(s.ys));
            }
            EXPECT_EQ(image.pixels, expected.pixels)
                << (transparent ? "transparent " : "") << s.x << "," << s.y << " from " << s.xs
                << "," << s.ys;
        }
    }
}

TEST(RasterBlit, HostileValuesAreSafe) {
    const double values[] = {std::nan(""), kInf,          -kInf, 1e300, -1e300, 9.3e18, -9.3e18,
                             2147483648.0, -2147483649.0, 1e9,   -1e9,  0,      3,      -0.0};
    const TxImage src = numberedImage(6, 5);
    TxImage dest(8, 7);
    for (double a : values) {
        for (double b : values) {
            raster::copyBlock(dest, a, b, 4, 4, src, 0, 0);
            raster::copyBlock(dest, 0, 0, a, b, src, 0, 0);
            raster::copyBlock(dest, 1, 1, 4, 4, src, a, b);
            raster::copyBlock(dest, a, 0, b, 4, src, -a, 1);
            raster::copyBlockTransparent(dest, a, b, b, a, src, a, b, 0);
            raster::copyBlock(dest, a, b, -a, -b, dest, b, a);
        }
    }
    // A NaN anywhere copies nothing.
    for (int which = 0; which < 6; ++which) {
        double v[6] = {0, 0, 6, 5, 0, 0};
        v[which] = std::nan("");
        TxImage clean(8, 7);
        raster::copyBlock(clean, v[0], v[1], v[2], v[3], src, v[4], v[5]);
        raster::copyBlockTransparent(clean, v[0], v[1], v[2], v[3], src, v[4], v[5], 1);
        EXPECT_EQ(countOf(clean, 0x000000), 56) << "value " << which;
    }
}

TEST(RasterBlit, AHugeBlockCostsOnlyTheRowsBothImagesHold) {
    const TxImage src = numberedImage(6, 5);
    TxImage dest(8, 7);
    const std::uint64_t before = raster::workDone();
    raster::copyBlock(dest, -1e18, -1e18, kInf, kInf, src, -1e18, -1e18);
    EXPECT_EQ(raster::workDone() - before, 5u);  // the source's 5 rows
    EXPECT_EQ(dest.row(4)[5], src.row(4)[5]);
    EXPECT_EQ(dest.row(0)[0], src.row(0)[0]);
}
