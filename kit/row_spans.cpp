/*
 * Keeps one span of columns for each image row, plus the band of rows that bounds the non-empty
 * ones. Every addition ends in addBox, which cuts the box to the image, widens the spans and then
 * the band. reset sets the size first: before it, both sides are zero and each box is dropped.
 */
#include "kit/row_spans.h"

#include <algorithm>

void RowSpans::reset(int width, int height) {
    width_ = std::max(width, 0);
    rows_.assign(std::size_t(std::max(height, 0)), RowSpan{});
    top_ = 0;
    bottom_ = 0;
}

void RowSpans::addBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const int left = int(std::clamp<std::int64_t>(x0, 0, width_));
    const int right = int(std::clamp<std::int64_t>(x1, 0, width_));
    const int first = int(std::clamp<std::int64_t>(y0, 0, height()));
    const int last = int(std::clamp<std::int64_t>(y1, 0, height()));
    if (left >= right || first >= last) return;
    for (int y = first; y < last; ++y) {
        RowSpan& span = rows_[std::size_t(y)];
        if (span.empty()) {
            span = {left, right};
        } else {
            // One span cannot hold a gap: [2, 5) joined with [8, 10) becomes [2, 10).
            span.x0 = std::min(span.x0, left);
            span.x1 = std::max(span.x1, right);
        }
    }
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
        const RowSpan& span = other.row(y);
        if (!span.empty()) addBox(span.x0, y, span.x1, y + 1);
    }
}

void RowSpans::clear() {
    // Rows outside the band are already empty.
    for (int y = top_; y < bottom_; ++y) rows_[std::size_t(y)] = RowSpan{};
    top_ = 0;
    bottom_ = 0;
}
