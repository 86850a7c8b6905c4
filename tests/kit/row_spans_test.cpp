// The region of a few spans per row that presentations compare and copy: it must hold every
// column any added box put in a row (a column left out is a stale pixel on screen), keep boxes
// side by side on the same rows apart, and stay what a plain per-pixel mask says it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit/raster/row_spans.h"

namespace {

// The row's spans as "x0-x1 x0-x1 ..." (right edges out).
std::string spansOf(const RowSpans& region, int y) {
    std::string text;
    for (int i = 0; i < region.spanCount(y); ++i) {
        if (!text.empty()) text += ' ';
        text += std::to_string(region.spans(y)[i].x0) + "-" + std::to_string(region.spans(y)[i].x1);
    }
    return text;
}

TEST(RowSpans, KeepsBoxesOnTheSameRowsApartAndJoinsTheOnesCloseTogether) {
    constexpr int gap = RowSpans::kJoinedGap;
    struct Case {
        const char* what;
        std::vector<std::vector<int>> boxes;  // x0, x1 on row 0
        std::string spans;
    };
    const std::vector<Case> cases = {
        {"two far apart", {{10, 20}, {400, 420}}, "10-20 400-420"},
        {"added right to left", {{400, 420}, {10, 20}}, "10-20 400-420"},
        {"a gap of exactly the joined gap joins",
         {{10, 20}, {20 + gap, 30 + gap}},
         "10-" + std::to_string(30 + gap)},
        {"one column more stays apart",
         {{10, 20}, {21 + gap, 30 + gap}},
         "10-20 " + std::to_string(21 + gap) + "-" + std::to_string(30 + gap)},
        {"a box reaching two spans joins all three",
         {{10, 20}, {200, 210}, {400, 410}, {190, 390}},
         "10-20 190-410"},
        {"inside a span adds nothing", {{100, 300}, {150, 160}}, "100-300"},
        {"cut to the image", {{-50, 5}, {790, 2000}}, "0-5 790-800"},
        // Five apart on a row that keeps four: the two with the narrowest gap (300 and 350) join.
        {"one too many joins the nearest two",
         {{0, 10}, {100, 110}, {300, 310}, {350, 360}, {600, 610}},
         "0-10 100-110 300-360 600-610"},
    };
    for (const Case& c : cases) {
        RowSpans region;
        region.reset(800, 4);
        for (const std::vector<int>& b : c.boxes) region.addBox(b[0], 0, b[1], 1);
        EXPECT_EQ(spansOf(region, 0), c.spans) << c.what;
        EXPECT_EQ(region.row(0).x0, region.spans(0)[0].x0) << c.what;
        EXPECT_EQ(region.row(0).x1, region.spans(0)[region.spanCount(0) - 1].x1) << c.what;
        EXPECT_EQ(region.spanCount(1), 0) << c.what;
    }
}

// Random boxes (repeats, boxes inside boxes, far off the image) against a per-pixel mask: every
// masked pixel lies in a span, the spans are sorted and far enough apart, and the hull, top and
// bottom are the mask's. After clear, and after add of another region, the same holds.
TEST(RowSpans, HoldsEveryAddedPixelAsAPlainMaskDoes) {
    constexpr int w = 300, h = 40;
    std::mt19937 random(1221);
    auto coordinate = [&](int size) -> std::int64_t {
        const int pick = int(random() % 30);
        if (pick == 0) return -(std::int64_t(1) << 40);
        if (pick == 1) return std::int64_t(1) << 40;
        return std::int64_t(random() % std::uint32_t(size + 40)) - 20;
    };
    for (int round = 0; round < 300; ++round) {
        RowSpans region;
        region.reset(w, h);
        std::vector<char> mask(std::size_t(w * h), 0);
        auto addBox = [&](RowSpans& to, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                          std::int64_t y1) {
            to.addBox(x0, y0, x1, y1);
            for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, h);
                 ++y)
                for (std::int64_t x = std::max<std::int64_t>(x0, 0);
                     x < std::min<std::int64_t>(x1, w); ++x)
                    mask[std::size_t(y * w + x)] = 1;
        };
        const int boxes = 1 + int(random() % 14);
        for (int i = 0; i < boxes; ++i) {
            const std::int64_t x0 = coordinate(w), y0 = coordinate(h);
            if (random() % 3 == 0) {
                addBox(region, x0, y0, x0 + 1 + random() % 6,
                       y0 + 1 + random() % 6);  // small, often inside
            } else {
                addBox(region, x0, y0, coordinate(w), coordinate(h));
            }
        }
        if (round % 3 == 1) {
            // What another region holds, added in one go.
            RowSpans other;
            other.reset(w, h);
            for (int i = 0; i < 4; ++i)
                addBox(other, coordinate(w), coordinate(h), coordinate(w), coordinate(h));
            region.add(other);
        }
        if (round % 5 == 4) {
            // Cleared, then used again: nothing of before may stay, nor may a box added before
            // (the whole image) make one inside it count as added already.
            region.addBox(0, 0, w, h);
            region.clear();
            std::fill(mask.begin(), mask.end(), 0);
            addBox(region, 6, 6, 8, 8);
        }
        int top = h, bottom = 0;
        for (int y = 0; y < h; ++y) {
            const RowSpan* spans = region.spans(y);
            const int count = region.spanCount(y);
            ASSERT_LE(count, RowSpans::kMostSpansPerRow);
            for (int i = 0; i < count; ++i) {
                ASSERT_FALSE(spans[i].empty()) << "round " << round << " row " << y;
                if (i > 0) {
                    ASSERT_GT(spans[i].x0 - spans[i - 1].x1, RowSpans::kJoinedGap)
                        << "round " << round;
                }
            }
            int first = w, last = -1;
            for (int x = 0; x < w; ++x) {
                if (!mask[std::size_t(y * w + x)]) continue;
                first = std::min(first, x);
                last = x;
                const bool held = std::any_of(
                    spans, spans + count, [x](const RowSpan& s) { return s.x0 <= x && x < s.x1; });
                ASSERT_TRUE(held) << "round " << round << " pixel " << x << "," << y << " spans "
                                  << spansOf(region, y);
            }
            if (last < 0) {
                ASSERT_EQ(count, 0) << "round " << round << " row " << y;
                ASSERT_TRUE(region.row(y).empty());
                continue;
            }
            // Spans start and end on masked pixels: joining never reaches past the hull.
            ASSERT_EQ(region.row(y).x0, first) << "round " << round << " row " << y;
            ASSERT_EQ(region.row(y).x1, last + 1) << "round " << round << " row " << y;
            ASSERT_EQ(spans[0].x0, first);
            ASSERT_EQ(spans[count - 1].x1, last + 1);
            top = std::min(top, y);
            bottom = y + 1;
        }
        if (bottom == 0) {
            ASSERT_TRUE(region.empty()) << "round " << round;
        } else {
            ASSERT_EQ(region.top(), top) << "round " << round;
            ASSERT_EQ(region.bottom(), bottom) << "round " << round;
        }
    }
}

}  // namespace
