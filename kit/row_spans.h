// A region of an image kept as one span of columns per row: what the canvas's drawing touched
// since the last presentation, and what changed in the frame since the window last took it.
// Cheap to grow (one comparison per row) and exact enough for shapes that are boxes per row.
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
    // An empty region over an image of width x height.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return int(rows_.size()); }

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
    const RowSpan& row(int y) const { return rows_[std::size_t(y)]; }

private:
    int width_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    std::vector<RowSpan> rows_;
};
