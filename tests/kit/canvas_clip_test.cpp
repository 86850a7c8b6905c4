// The canvas's clip region (txClipCanvas): the region as disjoint boxes, every drawing
// operation against its own unclipped run, what a clipped frame marks for the presentation,
// what a shape that misses the region costs, and no allocation once warmed up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/canvas/canvas_clip.h"
#include "kit/canvas/canvas_damage.h"
#include "kit/canvas/canvas_state.h"
#include "kit/core/kit_lock.h"
#include "kit/raster/raster.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "support/malloc_hooks.h"
#include "text_fixture.h"

namespace {

using texttest::KitLock;
using texttest::paint;
using texttest::snapshot;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The region the plain way: a pixel is inside when some box, cut toward zero with its corners
// put in order, holds it.
std::vector<char> regionMask(const std::vector<TxBox>& boxes, int width, int height) {
    std::vector<char> mask(std::size_t(width) * std::size_t(height), 0);
    for (const TxBox& b : boxes) {
        if (std::isnan(b.x0) || std::isnan(b.y0) || std::isnan(b.x1) || std::isnan(b.y1)) continue;
        auto held = [](double value, int extent) {
            return std::fmin(extent, std::fmax(0, std::trunc(value)));
        };
        const double left = held(std::fmin(b.x0, b.x1), width);
        const double right = held(std::fmax(b.x0, b.x1), width);
        const double top = held(std::fmin(b.y0, b.y1), height);
        const double bottom = held(std::fmax(b.y0, b.y1), height);
        for (int y = int(top); y < int(bottom); ++y) {
            for (int x = int(left); x < int(right); ++x) {
                mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
            }
        }
    }
    return mask;
}

double randomEdge(std::mt19937& rng, double extent) {
    std::uniform_int_distribution<int> kind(0, 30);
    std::uniform_real_distribution<double> near(-60.0, extent + 60.0);
    switch (kind(rng)) {
        case 0: return kNaN;
        case 1: return kInf;
        case 2: return -1e300;
        case 3: return 1e19;
        default: return near(rng);
    }
}

std::vector<TxBox> randomRegion(std::mt19937& rng, int width, int height, int most = 8) {
    std::vector<TxBox> boxes(std::size_t(std::uniform_int_distribution<int>(0, most)(rng)));
    std::uniform_real_distribution<double> side(1.0, 360.0);
    for (TxBox& b : boxes) {
        b.x0 = randomEdge(rng, width);
        b.y0 = randomEdge(rng, height);
        // Mostly boxes of a moderate size, so that they overlap and leave gaps.
        b.x1 = std::isfinite(b.x0) && rng() % 4 != 0 ? b.x0 + side(rng) : randomEdge(rng, width);
        b.y1 = std::isfinite(b.y0) && rng() % 4 != 0 ? b.y0 - side(rng) : randomEdge(rng, height);
    }
    return boxes;
}

// A background that differs from pixel to pixel, with black (the transparent key) every fifth.
std::vector<COLORREF> patternPixels(int width, int height, std::uint32_t seed) {
    std::vector<COLORREF> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t mixed = (std::uint32_t(x) * 73856093u) ^
                                        (std::uint32_t(y) * 19349663u) ^ (seed * 83492791u);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                (x + y + int(seed)) % 5 == 0 ? 0 : (mixed * 2654435761u) & 0x00FFFFFFu;
        }
    }
    return pixels;
}

// What an operation reads and writes, for the expected result.
enum class Copies { None, CanvasToImage, CanvasToCanvas };

struct Op {
    const char* name;
    Copies copies;
    bool block;  // the values are a block copy's: x, y, width, height, xSource, ySource
    // Runs the operation with the trial's values; `pane` is an off-screen image.
    std::function<void(const double* v, HDC pane)> run;
};

// The block offset of a copy whose destination is (v[0], v[1]) and source (v[4], v[5]).
long long cutValue(double value) {
    const double limit = std::ldexp(1.0, 60);
    return (long long)std::fmax(-limit, std::fmin(limit, std::trunc(value)));
}

const char* const kTexts[] = {"Quillo", "Your  friend", "gjpqy WA", "Exit", "+"};

}  // namespace

TEST(CanvasClipRegion, TheBoxesAreDisjointSortedAndCoverExactlyTheUnion) {
    constexpr int w = 97, h = 61;
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        const std::vector<TxBox> given = randomRegion(rng, w, h, trial < 300 ? 8 : 40);
        CanvasClipRegion region;
        region.set(given.data(), int(given.size()), w, h);
        ASSERT_FALSE(region.whole());
        TxImage canvas(w, h);
        const std::vector<TxPixelBox>& boxes = region.boxes(canvas);
        std::vector<int> covered(std::size_t(w * h), 0);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const TxPixelBox& b = boxes[i];
            ASSERT_FALSE(b.empty());
            ASSERT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= w && b.bottom <= h);
            if (i > 0) {
                const TxPixelBox& a = boxes[i - 1];
                ASSERT_TRUE(a.top < b.top || (a.top == b.top && a.right < b.left)) << i;
            }
            for (int y = b.top; y < b.bottom; ++y) {
                for (int x = b.left; x < b.right; ++x) ++covered[std::size_t(y * w + x)];
            }
            const TxPixelBox& u = region.bounds();
            ASSERT_TRUE(b.left >= u.left && b.top >= u.top && b.right <= u.right &&
                        b.bottom <= u.bottom);
        }
        const std::vector<char> expected = regionMask(given, w, h);
        for (std::size_t p = 0; p < covered.size(); ++p) {
            ASSERT_EQ(covered[p], int(expected[p])) << "trial " << trial << " pixel " << p;
        }
    }
}

TEST(CanvasClipRegion, OverlapsMergeAndEmptyOrBadBoxesLeaveNothing) {
    TxImage canvas(100, 80);
    struct Case {
        const char* name;
        std::vector<TxBox> boxes;
        std::vector<TxPixelBox> expected;
    };
    const std::vector<Case> cases = {
        {"one box twice, corners swapped",
         {{10, 10, 20, 30}, {20.9, 30.5, 10.2, 10}},
         {{10, 10, 20, 30}}},
        {"side by side and touching", {{0, 0, 10, 10}, {10, 0, 30, 10}}, {{0, 0, 30, 10}}},
        {"a cross",
         {{40, 0, 50, 80}, {0, 30, 100, 40}},
         {{40, 0, 50, 30}, {0, 30, 100, 40}, {40, 40, 50, 80}}},
        {"two apart in one band",
         {{0, 0, 10, 10}, {50, 0, 60, 10}},
         {{0, 0, 10, 10}, {50, 0, 60, 10}}},
        {"cut to the canvas", {{-1e300, -5, 1e300, 5}}, {{0, 0, 100, 5}}},
        {"off the canvas, empty and NaN",
         {{100, 0, 200, 80}, {5, 5, 5, 50}, {kNaN, 0, 10, 10}, {0, 0, 10, -kInf}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasClipRegion region;
        region.set(c.boxes.data(), int(c.boxes.size()), canvas.width, canvas.height);
        EXPECT_EQ(region.boxes(canvas), c.expected);
    }
    CanvasClipRegion region;
    const TxBox box{0, 0, 10, 10};
    for (const int count : {0, -3}) {
        region.set(&box, count, canvas.width, canvas.height);
        EXPECT_TRUE(region.boxes(canvas).empty());
    }
    region.set(nullptr, 4, canvas.width, canvas.height);
    EXPECT_TRUE(region.boxes(canvas).empty());
    region.setWhole();
    EXPECT_EQ(region.boxes(canvas), (std::vector<TxPixelBox>{{0, 0, 100, 80}}));
}

// The heart of it: every operation clipped to a random region equals its own unclipped run
// inside the region and leaves the canvas as it was outside; copies take a pixel only when
// both its source and its destination on the canvas lie inside.
TEST(CanvasClip, EveryOperationDrawsInsideTheRegionExactlyAsWithoutAClip) {
    HDC pane = txCreateCompatibleDC(401, 501);
    ASSERT_NE(pane, nullptr);
    const std::vector<Op> ops = {
        {"txClear", Copies::None, false, [](const double*, HDC) { txClear(); }},
        {"txLine", Copies::None, false,
         [](const double* v, HDC) { txLine(v[0], v[1], v[2], v[3]); }},
        {"txRectangle", Copies::None, false,
         [](const double* v, HDC) { txRectangle(v[0], v[1], v[2], v[3]); }},
        {"txEllipse", Copies::None, false,
         [](const double* v, HDC) { txEllipse(v[0], v[1], v[2], v[3]); }},
        {"txStrokeBand", Copies::None, false,
         [](const double* v, HDC) {
             txStrokeBand(v[0], v[1], v[2], v[3], std::fmod(std::fabs(v[6]), 90.0));
         }},
        {"txTextOut", Copies::None, false,
         [](const double* v, HDC) {
             const int n = std::isfinite(v[6]) ? int(std::fabs(std::fmod(v[6], 5.0))) : 0;
             txSelectFont(n % 2 ? "Arial" : "Liberation Serif", 12 + 9 * n, 0, n == 3 ? 700 : 0,
                          n == 4, n == 2, n == 1);
             txTextOut(v[0], v[1], kTexts[n]);
         }},
        {"txBitBlt image to canvas", Copies::None, true,
         [](const double* v, HDC p) { txBitBlt(txDC(), v[0], v[1], v[2], v[3], p, v[4], v[5]); }},
        {"txTransparentBlt image to canvas", Copies::None, true,
         [](const double* v, HDC p) {
             txTransparentBlt(txDC(), v[0], v[1], v[2], v[3], p, v[4], v[5]);
         }},
        {"txBitBlt canvas to image", Copies::CanvasToImage, true,
         [](const double* v, HDC p) { txBitBlt(p, v[0], v[1], v[2], v[3], txDC(), v[4], v[5]); }},
        {"txTransparentBlt canvas to image", Copies::CanvasToImage, true,
         [](const double* v, HDC p) {
             txTransparentBlt(p, v[0], v[1], v[2], v[3], txDC(), v[4], v[5]);
         }},
        {"txBitBlt canvas to canvas", Copies::CanvasToCanvas, true,
         [](const double* v, HDC) {
             txBitBlt(txDC(), v[0], v[1], v[2], v[3], txDC(), v[4], v[5]);
         }},
        {"txTransparentBlt canvas to canvas", Copies::CanvasToCanvas, true,
         [](const double* v, HDC) {
             txTransparentBlt(txDC(), v[0], v[1], v[2], v[3], txDC(), v[4], v[5]);
         }},
    };
    std::mt19937 rng(1221);
    std::uniform_real_distribution<double> shift(-120.0, 120.0);
    for (const Op& op : ops) {
        int trialsDrawingInside = 0;
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(std::string(op.name) + " trial " + std::to_string(trial));
            double v[7];
            for (double& value : v) value = randomEdge(rng, kWidth);
            if (trial % 4 != 0) {
                // Mostly shapes and blocks of a size that crosses a few of the region's boxes,
                // blocks from a place on their source image.
                std::uniform_real_distribution<double> near(-40.0, 840.0), size(-300.0, 300.0);
                v[0] = near(rng);
                v[1] = near(rng) * 0.75;
                v[2] = (op.block ? 0 : v[0]) + size(rng);
                v[3] = (op.block ? 0 : v[1]) + size(rng);
                if (op.block) {
                    v[2] = std::fabs(v[2]);
                    v[3] = std::fabs(v[3]);
                }
                if (op.copies == Copies::CanvasToImage) {
                    v[0] = v[0] * pane->width / kWidth;
                    v[1] = v[1] * pane->width / kWidth;
                }
                const double sourceWidth = op.copies == Copies::None ? pane->width : kWidth;
                v[4] = near(rng) * sourceWidth / kWidth;
                v[5] = near(rng) * 0.75 * sourceWidth / kWidth;
                if (op.copies == Copies::CanvasToCanvas && trial % 2 == 0) {
                    // Near the destination, overlapping it.
                    v[4] = v[0] + std::trunc(shift(rng));
                    v[5] = v[1] + std::trunc(shift(rng));
                }
            }
            std::vector<TxBox> region = randomRegion(rng, kWidth, kHeight);
            if (trial % 2 == 1 && !region.empty() && std::isfinite(v[0]) && std::isfinite(v[1])) {
                // A box around where the shape starts (or the copy's canvas end), so that most
                // trials cut the shape somewhere.
                std::uniform_real_distribution<double> reach(5.0, 120.0);
                const bool atSource = op.copies == Copies::CanvasToImage;
                const double x = atSource ? v[4] : v[0], y = atSource ? v[5] : v[1];
                region[0] = {x - reach(rng), y - reach(rng), x + reach(rng), y + reach(rng)};
                if (op.copies == Copies::CanvasToCanvas && std::isfinite(v[4]) &&
                    std::isfinite(v[5])) {
                    region.push_back({v[4] - reach(rng), v[5] - reach(rng), v[4] + reach(rng),
                                      v[5] + reach(rng)});
                }
            }
            const std::vector<char> inside = regionMask(region, kWidth, kHeight);
            const COLORREF pen = trial % 7 == 3 ? CLR_INVALID : COLORREF(rng() & 0xFFFFFF);
            const COLORREF fill = trial % 5 == 4 ? CLR_INVALID : COLORREF(rng() & 0xFFFFFF);
            const std::vector<COLORREF> canvasBefore =
                patternPixels(kWidth, kHeight, std::uint32_t(trial));
            const std::vector<COLORREF> paneBefore =
                patternPixels(pane->width, pane->height, std::uint32_t(trial) + 99u);

            auto runOnce = [&](bool clipped) {
                paint(canvasBefore);
                {
                    KitLock hold;
                    pane->pixels = paneBefore;
                }
                txSetColor(pen);
                txSetFillColor(fill);
                if (clipped) txClipCanvas(region.data(), int(region.size()));
                op.run(v, pane);
                txUnclipCanvas();
            };
            runOnce(false);
            const std::vector<COLORREF> canvasFull = snapshot();
            const std::vector<COLORREF> paneFull = pane->pixels;
            runOnce(true);
            const std::vector<COLORREF> canvasClipped = snapshot();
            const std::vector<COLORREF> paneClipped = pane->pixels;

            const long long dx = cutValue(v[0]) - cutValue(v[4]);
            const long long dy = cutValue(v[1]) - cutValue(v[5]);
            auto insideAt = [&](long long x, long long y) {
                return x >= 0 && y >= 0 && x < kWidth && y < kHeight &&
                       inside[std::size_t(y) * kWidth + std::size_t(x)] != 0;
            };
            // What the clipped run must give, then one comparison (a failure names the first
            // pixel that differs).
            long drawnInside = 0;
            std::vector<COLORREF> canvasExpected(canvasBefore);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const std::size_t i = std::size_t(y) * kWidth + std::size_t(x);
                    if (canvasFull[i] == canvasBefore[i] || !insideAt(x, y) ||
                        op.copies == Copies::CanvasToImage) {
                        continue;
                    }
                    if (op.copies == Copies::CanvasToCanvas && !insideAt(x - dx, y - dy)) continue;
                    canvasExpected[i] = canvasFull[i];
                    ++drawnInside;
                }
            }
            std::vector<COLORREF> paneExpected(paneBefore);
            for (int y = 0; y < pane->height && op.copies == Copies::CanvasToImage; ++y) {
                for (int x = 0; x < pane->width; ++x) {
                    const std::size_t i =
                        std::size_t(y) * std::size_t(pane->width) + std::size_t(x);
                    if (paneFull[i] == paneBefore[i] || !insideAt(x - dx, y - dy)) continue;
                    paneExpected[i] = paneFull[i];
                    ++drawnInside;
                }
            }
            auto firstDifference = [](const std::vector<COLORREF>& a,
                                      const std::vector<COLORREF>& b, int width) {
                for (std::size_t i = 0; i < a.size(); ++i) {
                    if (a[i] != b[i]) {
                        return std::to_string(i % std::size_t(width)) + "," +
                               std::to_string(i / std::size_t(width));
                    }
                }
                return std::string("none");
            };
            ASSERT_TRUE(canvasClipped == canvasExpected)
                << "canvas differs first at "
                << firstDifference(canvasClipped, canvasExpected, kWidth);
            ASSERT_TRUE(paneClipped == paneExpected)
                << "image differs first at "
                << firstDifference(paneClipped, paneExpected, pane->width);
            trialsDrawingInside += drawnInside > 0;
        }
        // The random values must put the operation inside the region often enough to mean
        // something.
        EXPECT_GE(trialsDrawingInside, 10) << op.name;
    }
    txDeleteDC(pane);
}

namespace {

// The canvas as it is, with every row's damage span, under the kit's lock.
std::vector<RowSpan> damageRows() {
    KitLock hold;
    const RowSpans& damage = kitCanvasDamage();
    std::vector<RowSpan> rows(std::size_t(damage.height()));
    for (int y = damage.top(); y < damage.bottom(); ++y) rows[std::size_t(y)] = damage.row(y);
    return rows;
}

// Draws one of everything that can touch the canvas.
void drawOneOfEverything(HDC pane) {
    txSetColor(0x00FF8040);
    txSetFillColor(0x004080FF);
    txClear();
    txLine(-100, 300, 900, 320);
    txRectangle(50, 50, 750, 550);
    txEllipse(-300, -300, 1100, 900);
    txStrokeBand(100, 100, 700, 500, 60);
    txSelectFont("Arial", 40, 0, 700, true, true, true);
    txTextOut(20, 280, "Quillo clip region");
    txBitBlt(txDC(), 0, 0, 800, 600, pane, 0, 0);
    txTransparentBlt(txDC(), 300, 0, 401, 501, pane, 0, 0);
    txBitBlt(txDC(), 5, 7, 700, 500, txDC(), 0, 0);
}

}  // namespace

// A presentation after a clipped frame looks only where the region is: every row's damage lies
// between the first and last region pixel of that row, and covers all of them that changed.
TEST(CanvasClip, AClippedFrameMarksOnlyTheRegionForThePresentation) {
    HDC pane = txCreateCompatibleDC(401, 501);
    ASSERT_NE(pane, nullptr);
    {
        KitLock hold;
        pane->pixels = patternPixels(pane->width, pane->height, 3);
    }
    const std::vector<TxBox> region = {
        {30, 40, 130, 90}, {600, 60, 700, 200}, {90, 80, 160, 300}, {-50, 590, 20, 700}};
    const std::vector<char> inside = regionMask(region, kWidth, kHeight);
    paint(patternPixels(kWidth, kHeight, 1));
    {
        KitLock hold;
        kitTouchWholeCanvas();  // painted behind the kit's back: the window must take it all
    }
    const std::vector<COLORREF> before = snapshot();
    txRaiseRedrawLock();  // presents at once: nothing is marked from here on
    for (const RowSpan& row : damageRows()) ASSERT_TRUE(row.empty());
    txClipCanvas(region.data(), int(region.size()));
    drawOneOfEverything(pane);
    txUnclipCanvas();
    const std::vector<RowSpan> rows = damageRows();
    const std::vector<COLORREF> after = snapshot();
    txReleaseRedrawLock();
    long changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        int first = kWidth, last = -1;
        for (int x = 0; x < kWidth; ++x) {
            if (inside[std::size_t(y) * kWidth + std::size_t(x)]) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        const RowSpan& span = rows[std::size_t(y)];
        if (last < 0) {
            EXPECT_TRUE(span.empty()) << "row " << y;
            continue;
        }
        EXPECT_GE(span.x0, first) << "row " << y;
        EXPECT_LE(span.x1, last + 1) << "row " << y;
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = std::size_t(y) * kWidth + std::size_t(x);
            if (after[i] == before[i]) continue;
            ++changed;
            ASSERT_TRUE(x >= span.x0 && x < span.x1) << "changed but not marked: " << x << "," << y;
        }
    }
    EXPECT_GT(changed, 0);
    // And the window shows the frame: the marks were enough.
    EXPECT_EQ(txtest::presentedFrame(), txtest::referenceFrame());
    txDeleteDC(pane);
}

// An operation whose shape misses the region runs no rasteriser at all and marks nothing;
// next to the region's edge (right and bottom edges out) counts as missing.
TEST(CanvasClip, AnOperationThatMissesTheRegionDoesNoRasterWork) {
    HDC pane = txCreateCompatibleDC(50, 50);
    ASSERT_NE(pane, nullptr);
    paint(patternPixels(kWidth, kHeight, 2));
    const std::vector<COLORREF> before = snapshot();
    const std::vector<TxBox> region = {{100, 100, 200, 150}, {400, 100, 450, 400}};
    txSetColor(0x00FFFFFF);
    txSetFillColor(0x00FF0000);
    txSelectFont("Arial", 20, 0, 0, false, false, false);
    txRaiseRedrawLock();
    txClipCanvas(region.data(), int(region.size()));
    const std::vector<std::function<void()>> misses = {
        [] { txLine(200, 100, 300, 149); },
        [] { txLine(0, 0, 100, 99); },
        [] { txRectangle(200, 100, 399, 400); },
        [] { txRectangle(100, 400, 460, 410); },
        [] { txEllipse(460, 0, 800, 600); },
        [] { txStrokeBand(300, 300, 330, 350, 20); },
        [] { txTextOut(600, 500, "far away"); },
        [&] { txBitBlt(txDC(), 0, 0, 50, 50, pane, 0, 0); },
        [&] { txTransparentBlt(txDC(), 700, 500, 50, 50, pane, 0, 0); },
        [&] { txBitBlt(pane, 0, 0, 50, 50, txDC(), 250, 250); },
        // Canvas to canvas: the source lies outside the region, or the destination does.
        [] { txBitBlt(txDC(), 110, 110, 20, 20, txDC(), 300, 300); },
        [] { txBitBlt(txDC(), 300, 300, 20, 20, txDC(), 110, 110); },
    };
    for (std::size_t n = 0; n < misses.size(); ++n) {
        const std::uint64_t work = raster::workDone();
        misses[n]();
        EXPECT_EQ(raster::workDone(), work) << "operation " << n;
    }
    txUnclipCanvas();
    for (const RowSpan& row : damageRows()) EXPECT_TRUE(row.empty());
    EXPECT_EQ(snapshot(), before);
    txReleaseRedrawLock();
    txDeleteDC(pane);
}

// Beside the region's bounds a drawing operation ends before it takes the kit's lock, so the
// many calls of a frame outside its damage cost next to nothing: they all return while another
// thread holds the lock (which it lets go after ten seconds at the latest, failing the test).
TEST(CanvasClip, AnOperationBesideTheRegionsBoundsEndsWithoutTheKitsLock) {
    HDC pane = txCreateCompatibleDC(50, 50);
    ASSERT_NE(pane, nullptr);
    const std::vector<TxBox> region = {{100, 100, 200, 150}, {400, 100, 450, 400}};
    txSetColor(0x00FFFFFF);
    txSetFillColor(0x00FF0000);
    txSelectFont("Arial", 20, 0, 0, false, false, false);
    txClipCanvas(region.data(), int(region.size()));
    std::atomic<bool> held{false}, callsDone{false}, letGoByTimeout{false};
    std::thread holder([&] {
        EnterCriticalSection(&kitLock());
        held = true;
        for (int ms = 0; ms < 10000 && !callsDone; ++ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        letGoByTimeout = !callsDone;
        LeaveCriticalSection(&kitLock());
    });
    while (!held) std::this_thread::yield();
    txLine(0, 0, 100, 99);
    txRectangle(100, 400, 460, 410);
    txEllipse(460, 0, 800, 600);
    txStrokeBand(600, 500, 700, 550, 20);
    txBitBlt(txDC(), 0, 0, 50, 50, pane, 0, 0);
    txTransparentBlt(txDC(), 700, 500, 50, 50, pane, 0, 0);
    txBitBlt(pane, 0, 0, 50, 50, txDC(), 600, 450);
    txTextOut(500, 100, "Exit");
    txTextOut(100, 500, "Your  friend");
    callsDone = true;
    holder.join();
    EXPECT_FALSE(letGoByTimeout) << "a call beside the region waited for the kit's lock";
    txUnclipCanvas();
    txDeleteDC(pane);
}

TEST(CanvasClip, AnEmptyRegionDrawsNothingAndUnclippingDrawsEverywhereAgain) {
    HDC pane = txCreateCompatibleDC(401, 501);
    ASSERT_NE(pane, nullptr);
    paint(patternPixels(kWidth, kHeight, 4));
    const std::vector<COLORREF> before = snapshot();
    const TxBox emptyBoxes[] = {{10, 10, 10, 300}, {kNaN, 0, 100, 100}, {900, 0, 1000, 600}};
    for (int count : {0, 3}) {
        SCOPED_TRACE(count);
        txClipCanvas(emptyBoxes, count);
        drawOneOfEverything(pane);
        txUnclipCanvas();
        EXPECT_EQ(snapshot(), before);
    }
    txClipCanvas(nullptr, 0);
    txUnclipCanvas();
    txSetFillColor(0x00123456);
    txClear();
    EXPECT_EQ(snapshot(), std::vector<COLORREF>(before.size(), 0x00123456));
    // The reads are unaffected by a clip.
    const TxBox corner{0, 0, 1, 1};
    txClipCanvas(&corner, 1);
    EXPECT_EQ(txGetPixel(500, 500), 0x00123456u);
    txSelectFont("Arial", 20, 0, 0, false, false, false);
    const SIZE clippedExtent = txGetTextExtent("Quillo");
    txUnclipCanvas();
    EXPECT_EQ(txGetTextExtent("Quillo").cx, clippedExtent.cx);
    txDeleteDC(pane);
}

#if defined(QUILLO_HAS_MALLOC_HOOKS)
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};
thread_local bool onTestThread = false;
void countAllocation(const volatile void*, std::size_t) {
    if (onTestThread && countingAllocations.load()) ++allocations;
}
void ignoreFree(const volatile void*) {}
}  // namespace
#endif

// The shared canvas sets a region every frame: once warmed up, neither setting one nor drawing
// through it allocates on the program's thread.
TEST(CanvasClip, SettingAndDrawingThroughARegionAllocatesNothingOnceWarm) {
#if !defined(QUILLO_HAS_MALLOC_HOOKS)
    GTEST_SKIP() << "allocations are counted through AddressSanitizer's hooks";
#else
    HDC pane = txCreateCompatibleDC(401, 501);
    ASSERT_NE(pane, nullptr);
    std::mt19937 rng(5);
    std::vector<std::vector<TxBox>> regions;
    for (int n = 0; n < 50; ++n) regions.push_back(randomRegion(rng, kWidth, kHeight, 30));
    regions.push_back(std::vector<TxBox>(30, TxBox{0, 0, 800, 600}));  // the most boxes
    __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
    onTestThread = true;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) countingAllocations = true;  // fonts, glyphs and vectors are made by then
        for (const std::vector<TxBox>& region : regions) {
            txClipCanvas(region.data(), int(region.size()));
            drawOneOfEverything(pane);
            txUnclipCanvas();
        }
    }
    countingAllocations = false;
    onTestThread = false;
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_EQ(allocations.load(), 0);
    txDeleteDC(pane);
#endif
}
