// The rasteriser's clip box: every function changes only pixels inside the image's clip box,
// and there exactly what it draws without a clip; a copy reads only inside the source's clip
// box; a shape that misses the clip costs no work.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/raster/raster.h"
#include "kit/raster/stroke_band.h"
#include "kit/raster_fixture.h"
#include "kit/text/glyph_mask.h"
#include "kit/text/text_draw.h"

using namespace rastertest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
constexpr int kWidth = 37;
constexpr int kHeight = 29;

// A background that differs at every pixel, so a pixel copied or left alone can be told apart.
void paintPattern(TxImage& image, std::uint32_t seed) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.row(y)[x] =
                (std::uint32_t(x * 7919 + y * 104729) * 2654435761u + seed) & 0x00FFFFFFu;
        }
    }
}

// A caller's value: mostly around the image, with fractions, now and then hostile.
double randomCoordinate(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 40);
    std::uniform_real_distribution<double> near(-15.0, 55.0);
    switch (kind(rng)) {
        case 0: return kNaN;
        case 1: return kInf;
        case 2: return -kInf;
        case 3: return 1e300;
        case 4: return -1e18;
        case 5: return std::ldexp(1.0, 61);
        default: return near(rng);
    }
}

TxPixelBox randomClip(std::mt19937& rng) {
    std::uniform_int_distribution<int> edge(-5, 42);
    const int a = edge(rng), b = edge(rng), c = edge(rng), d = edge(rng);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

bool inBox(const TxPixelBox& box, long long x, long long y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// A value as the rasteriser's copies cut it (toward zero, within +-2^60).
long long cutValue(double value) {
    const double limit = std::ldexp(1.0, 60);
    return (long long)std::fmax(-limit, std::fmin(limit, std::trunc(value)));
}

struct Values {
    double v[7];
};

struct Op {
    const char* name;
    // Draws on `image`; copies read from `source` (which may be `image` itself).
    std::function<void(TxImage& image, const TxImage& source, const Values& v)> draw;
    bool copies = false;
};

GlyphMask randomGlyph(std::mt19937& rng) {
    GlyphMask glyph;
    std::uniform_int_distribution<int> size(1, 14), offset(-4, 4), coverage(0, 255);
    glyph.width = size(rng);
    glyph.height = size(rng);
    glyph.left = offset(rng);
    glyph.top = offset(rng);
    glyph.advance = glyph.width;
    glyph.coverage.resize(std::size_t(glyph.width * glyph.height));
    for (auto& c : glyph.coverage) c = std::uint8_t(coverage(rng) < 60 ? 0 : coverage(rng));
    return glyph;
}

}  // namespace

// The plain reference for every function: clipped, the image must equal the unclipped result
// inside the clip box and the image before the call outside it; for copies, a pixel counts as
// inside only when its source is inside the source's clip box too.
TEST(RasterClip, EveryFunctionDrawsInsideTheClipExactlyAsWithoutIt) {
    std::mt19937 rng(20261221);
    GlyphMask glyph = randomGlyph(rng);
    const std::vector<Op> ops = {
        {"fill", [](TxImage& i, const TxImage&, const Values&) { raster::fill(i, 0x123456); }},
        {"line", [](TxImage& i, const TxImage&,
                    const Values& v) { raster::line(i, v.v[0], v.v[1], v.v[2], v.v[3], kPen); }},
        {"rectangle",
         [](TxImage& i, const TxImage&, const Values& v) {
             raster::rectangle(i, v.v[0], v.v[1], v.v[2], v.v[3], kPen, kBrush);
         }},
        {"rectangle without fill",
         [](TxImage& i, const TxImage&, const Values& v) {
             raster::rectangle(i, v.v[0], v.v[1], v.v[2], v.v[3], kPen, CLR_INVALID);
         }},
        {"ellipse",
         [](TxImage& i, const TxImage&, const Values& v) {
             raster::ellipse(i, v.v[0], v.v[1], v.v[2], v.v[3], kPen, kBrush);
         }},
        {"ellipse without outline",
         [](TxImage& i, const TxImage&, const Values& v) {
             raster::ellipse(i, v.v[0], v.v[1], v.v[2], v.v[3], CLR_INVALID, kBrush);
         }},
        {"band",
         [](TxImage& i, const TxImage&, const Values& v) {
             raster::band(i, v.v[0], v.v[1], v.v[2], v.v[3], std::fmod(v.v[4], 25.0), kBrush);
         }},
        {"band reference",
         [](TxImage& i, const TxImage&, const Values& v) {
             raster::bandReference(i, v.v[0], v.v[1], v.v[2], v.v[3], std::fmod(v.v[4], 25.0),
                                   kBrush);
         }},
        {"glyph",
         [&glyph](TxImage& i, const TxImage&, const Values& v) {
             std::int64_t x = 0, y = 0;
             if (!kitTextCoordinate(v.v[0], x) || !kitTextCoordinate(v.v[1], y)) return;
             kitBlendGlyph(i, x, y, glyph, 0x8040C0, x - 2, x + 9);
         }},
        {"bar",
         [](TxImage& i, const TxImage&, const Values& v) {
             std::int64_t x = 0, y = 0;
             if (!kitTextCoordinate(v.v[0], x) || !kitTextCoordinate(v.v[1], y)) return;
             kitFillBar(i, x, y, std::int64_t(std::fmod(std::fabs(v.v[2]), 40.0)), 3, kPen);
         }},
        {"copy",
         [](TxImage& i, const TxImage& s, const Values& v) {
             raster::copyBlock(i, v.v[0], v.v[1], v.v[2], v.v[3], s, v.v[4], v.v[5]);
         },
         true},
        {"transparent copy",
         [](TxImage& i, const TxImage& s, const Values& v) {
             raster::copyBlockTransparent(i, v.v[0], v.v[1], v.v[2], v.v[3], s, v.v[4], v.v[5],
                                          s.pixels[7]);
         },
         true},
    };
    TxImage other(kWidth + 3, kHeight - 4);
    for (const Op& op : ops) {
        for (int trial = 0; trial < 600; ++trial) {
            Values v{};
            for (double& value : v.v) value = randomCoordinate(rng);
            if (trial % 3 == 0) {
                // Blocks that overlap their source: offsets of a few pixels.
                v.v[4] = v.v[0] + std::uniform_int_distribution<int>(-6, 6)(rng);
                v.v[5] = v.v[1] + std::uniform_int_distribution<int>(-6, 6)(rng);
            }
            const bool fromItself = op.copies && trial % 2 == 0;
            const TxPixelBox clip = randomClip(rng);
            const TxPixelBox sourceClip = randomClip(rng);
            SCOPED_TRACE(std::string(op.name) + " trial " + std::to_string(trial));

            TxImage before(kWidth, kHeight);
            paintPattern(before, std::uint32_t(trial));
            paintPattern(other, std::uint32_t(trial) * 31u + 7u);
            TxImage full = before;
            const std::uint64_t fullStart = raster::workDone();
            op.draw(full, fromItself ? full : other, v);
            const std::uint64_t fullWork = raster::workDone() - fullStart;

            TxImage clipped = before;
            clipped.setClip(clip);
            TxImage clippedOther = other;
            if (!fromItself) clippedOther.setClip(sourceClip);
            const std::uint64_t start = raster::workDone();
            op.draw(clipped, fromItself ? clipped : clippedOther, v);
            // Rows and pixels outside the clip are never stepped through.
            EXPECT_LE(raster::workDone() - start, fullWork);

            const TxPixelBox& readable = fromItself ? clip : sourceClip;
            const long long dx = op.copies ? cutValue(v.v[0]) - cutValue(v.v[4]) : 0;
            const long long dy = op.copies ? cutValue(v.v[1]) - cutValue(v.v[5]) : 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const bool changed = full.row(y)[x] != before.row(y)[x];
                    bool inside = inBox(clip, x, y);
                    if (op.copies && changed) inside = inside && inBox(readable, x - dx, y - dy);
                    const COLORREF expected = inside ? full.row(y)[x] : before.row(y)[x];
                    ASSERT_EQ(clipped.row(y)[x], expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST(RasterClip, AShapeThatMissesTheClipCostsNoWorkAndAnEmptyClipDrawsNothing) {
    TxImage source(20, 20);
    paintPattern(source, 5);
    const std::vector<std::function<void(TxImage&)>> shapes = {
        [](TxImage& i) { raster::line(i, 20, 2, 36, 27, kPen); },
        [](TxImage& i) { raster::rectangle(i, 20, 0, 37, 29, kPen, kBrush); },
        [](TxImage& i) { raster::ellipse(i, 20, -500, 900, 29, kPen, kBrush); },
        [](TxImage& i) { raster::band(i, 25, 5, 30, 20, 4.5, kBrush); },
        [&](TxImage& i) { raster::copyBlock(i, 20, 0, 20, 20, source, 0, 0); },
        [&](TxImage& i) { raster::copyBlockTransparent(i, 20, 0, 20, 20, source, 0, 0, 0); },
        // Reads only outside the clip: its writes would land inside.
        [](TxImage& i) { raster::copyBlock(i, 0, 0, 10, 10, i, 25, 5); },
    };
    for (const TxPixelBox clip : {TxPixelBox{0, 0, 15, 29}, TxPixelBox{3, 3, 3, 20}}) {
        for (std::size_t n = 0; n < shapes.size(); ++n) {
            SCOPED_TRACE("shape " + std::to_string(n) + " clip width " +
                         std::to_string(clip.right - clip.left));
            TxImage image(kWidth, kHeight);
            paintPattern(image, 9);
            const std::vector<COLORREF> before = image.pixels;
            image.setClip(clip);
            const std::uint64_t start = raster::workDone();
            shapes[n](image);
            EXPECT_EQ(raster::workDone(), start);
            EXPECT_EQ(image.pixels, before);
        }
    }
    // The whole image again once the clip is reset.
    TxImage image(4, 3);
    image.setClip({1, 1, 2, 2});
    raster::fill(image, kBrush);
    EXPECT_EQ(countOf(image, kBrush), 1);
    image.resetClip();
    raster::fill(image, kBrush);
    EXPECT_EQ(countOf(image, kBrush), 12);
}
