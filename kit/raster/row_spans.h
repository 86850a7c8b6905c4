// A region of an image kept as a few spans of columns per row: what the canvas's drawing touched
// since the last presentation, and what changed in the frame since the window last took it.
// Cheap to grow (a few comparisons per row) and exact for shapes that are boxes per row, up to
// kMostSpansPerRow boxes side by side on the same rows (the own and the friend side's changes,
// which a single span per row would join across the gap between them).
#pragma once

#include <cstdint>
#include <vector>

struct RowSpan {
    int x0 = 0;
    int x1 = 0;  // right edge out; x0 >= x1 is empty
    bool empty() const { return x0 >= x1; }
};

class RowSpans {
public:
    // Spans a row keeps apart; one more joins the two with the narrowest gap between them.
    static constexpr int kMostSpansPerRow = 4;
    // Spans whose gap is this many columns or fewer are kept as one: comparing or copying that
    // few pixels costs less than a span of its own.
    static constexpr int kJoinedGap = 32;

    // An empty region over an image of width x height.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return int(counts_.size()); }

    // Adds the box [x0, x1) x [y0, y1), cut to the image; any values are safe.
    void addBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void addAll() { addBox(0, 0, width_, height()); }
    // Adds everything `other` holds (same size).
    void add(const RowSpans& other);
    void clear();

    bool empty() const { return top_ >= bottom_; }
    // Rows [top, bottom) hold every non-empty span.
    int top() const { return top_; }
    int bottom() const { return bottom_; }
    // The one span from the first to the last column the row holds (empty when none).
    RowSpan row(int y) const {
        const int count = spanCount(y);
        return count == 0 ? RowSpan{} : RowSpan{spans(y)[0].x0, spans(y)[count - 1].x1};
    }
    // The row's spans, left to right, disjoint and more than kJoinedGap apart; together they
    // hold every column any added box put in the row. spanCount is 0 for an empty row.
    int spanCount(int y) const { return counts_[std::size_t(y)]; }
    const RowSpan* spans(int y) const { return &spans_[std::size_t(y) * kMostSpansPerRow]; }

private:
    void addToRow(int y, int left, int right);

    // The last few boxes added in full (cut to the image): a box inside one of them adds
    // nothing, so drawing that repeats within the same few boxes costs a comparison or two
    // per call instead of a pass over its rows.
    struct AddedBox {
        int x0, y0, x1, y1;
    };
    static constexpr int kRecentBoxes = 4;
    AddedBox recent_[kRecentBoxes] = {};
    int recentCount_ = 0;
    int recentNext_ = 0;

    int width_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    std::vector<RowSpan> spans_;  // kMostSpansPerRow a row
    std::vector<std::uint8_t> counts_;
};
