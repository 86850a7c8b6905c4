/*
 * Keeps, for each image row, a short sorted list of column spans in one flat array, with a count
 * that says how many of the row's slots are live. Boxes are clamped, checked against the recently
 * added ones, then merged row by row, while a row range bounds the rows in use. A reset must size
 * the arrays before boxes can land.
 */
#include "kit/raster/row_spans.h"

#include <algorithm>

void RowSpans::reset(int width, int height) {
    width_ = std::max(width, 0);
    const std::size_t rows = std::size_t(std::max(height, 0));
    spans_.assign(rows * kMostSpansPerRow, RowSpan{});
    counts_.assign(rows, 0);
    top_ = 0;
    bottom_ = 0;
    recentCount_ = 0;
    recentNext_ = 0;
}

// Expects a row inside the image and left < right, which addBox ensures by clamping first.
void RowSpans::addToRow(int y, int left, int right) {
    RowSpan* spans = &spans_[std::size_t(y) * kMostSpansPerRow];
    int count = counts_[std::size_t(y)];
    if (count == 0) {
        spans[0] = {left, right};
        counts_[std::size_t(y)] = 1;
        return;
    }
    // The spans the new one reaches (within the joined gap) become one with it.
    int first = 0;
    while (first < count && spans[first].x1 + kJoinedGap < left) ++first;
    // With spans 0..10 and 100..110, adding 40..70 reaches both (10 + 32 >= 40, 100 - 32 <= 70),
    // leaving one span 0..110.
    int end = first;
    while (end < count && spans[end].x0 - kJoinedGap <= right) ++end;
    if (first < end) {
        const RowSpan joined{std::min(left, spans[first].x0), std::max(right, spans[end - 1].x1)};
        spans[first] = joined;
        std::copy(spans + end, spans + count, spans + first + 1);
        count -= end - first - 1;
        counts_[std::size_t(y)] = std::uint8_t(count);
        return;
    }
    // A span of its own at `first`; with no room, the two nearest neighbours join.
    if (count == kMostSpansPerRow) {
        RowSpan all[kMostSpansPerRow + 1];
        std::copy(spans, spans + first, all);
        all[first] = {left, right};
        std::copy(spans + first, spans + count, all + first + 1);
        int narrowest = 0;
        for (int i = 1; i < count; ++i) {
            if (all[i + 1].x0 - all[i].x1 < all[narrowest + 1].x0 - all[narrowest].x1)
                narrowest = i;
        }
        // The count stays at the maximum; the swallowed gap now counts as covered though no box
        // touched it.
        all[narrowest].x1 = all[narrowest + 1].x1;
        std::copy(all + narrowest + 2, all + count + 1, all + narrowest + 1);
        std::copy(all, all + count, spans);
        return;
    }
    // Copied from the back because the ranges overlap while shifting right.
    std::copy_backward(spans + first, spans + count, spans + count + 1);
    spans[first] = {left, right};
    counts_[std::size_t(y)] = std::uint8_t(count + 1);
}

void RowSpans::addBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const int left = int(std::clamp<std::int64_t>(x0, 0, width_));
    const int right = int(std::clamp<std::int64_t>(x1, 0, width_));
    const int first = int(std::clamp<std::int64_t>(y0, 0, height()));
    const int last = int(std::clamp<std::int64_t>(y1, 0, height()));
    if (left >= right || first >= last) return;
    for (int i = 0; i < recentCount_; ++i) {
        const AddedBox& b = recent_[i];
        if (b.x0 <= left && right <= b.x1 && b.y0 <= first && last <= b.y1) return;
    }
    for (int y = first; y < last; ++y) addToRow(y, left, right);
    recent_[recentNext_] = {left, first, right, last};
    recentNext_ = (recentNext_ + 1) % kRecentBoxes;
    recentCount_ = std::min(recentCount_ + 1, kRecentBoxes);
    // An empty region has top_ at 0, so taking the minimum would wrongly stretch the range up to
    // row 0.
    if (empty()) {
        top_ = first;
        bottom_ = last;
    } else {
        top_ = std::min(top_, first);
        bottom_ = std::max(bottom_, last);
    }
}

void RowSpans::add(const RowSpans& other) {
    for (int y = other.top(); y < other.bottom(); ++y) {
        const RowSpan* spans = other.spans(y);
        for (int i = 0; i < other.spanCount(y); ++i) addBox(spans[i].x0, y, spans[i].x1, y + 1);
    }
}

void RowSpans::clear() {
    // Zero counts are enough, since old spans are not read past the count. The recent boxes must
    // go too, or a repeated box would be skipped and lost.
    for (int y = top_; y < bottom_; ++y) counts_[std::size_t(y)] = 0;
    top_ = 0;
    bottom_ = 0;
    recentCount_ = 0;
    recentNext_ = 0;
}
