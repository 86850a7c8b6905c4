// The canvas's clip region (txClipCanvas) and the way every canvas operation honours it: the
// operation is run once per box of the region that meets the operation's shape, with the
// canvas's clip box (TxImage::setClip) set to that box. The region is kept as disjoint boxes,
// so a pixel inside it is drawn (or blended) exactly once however the caller's boxes overlap.
// Everything here is called with the kit's lock held.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "kit/canvas/canvas_damage.h"
#include "kit/raster/image.h"
#include "kit/raster/raster.h"
#include "kit/tx.h"

// A box of canvas pixels in 64-bit edges (right and bottom out), as an operation's shape: the
// pixels it may change or read. Empty when left >= right or top >= bottom.
struct CanvasShape {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The shapes of the operations, from the caller's values as the rasteriser cuts them. Each
// returns false when the operation draws nothing at all (a NaN value), and otherwise a box that
// holds every pixel the operation can change.
bool canvasShapeOfBox(double x0, double y0, double x1, double y1, CanvasShape& shape);
// A line covers both of its end points' pixels (the last is left out, but a box is no tighter).
bool canvasShapeOfLine(double x0, double y0, double x1, double y1, CanvasShape& shape);
// A block of width x height at (x, y), each value cut toward zero on its own as the copies do.
bool canvasShapeOfBlock(double x, double y, double width, double height, CanvasShape& shape);

class CanvasClipRegion {
public:
    // The whole canvas: every operation draws as if there were no clip.
    void setWhole() {
        whole_ = true;
        packedBounds_.store(kNoQuickMiss, std::memory_order_release);
    }
    // The union of `count` boxes cut to a canvas of width x height, made disjoint. A negative
    // count or null `boxes` counts as no box (nothing may change). Work grows with the square
    // of the number of boxes (a few dozen cost microseconds); allocation-free once the kit's
    // vectors have grown to the largest count seen.
    void set(const TxBox* boxes, int count, int width, int height);

    bool whole() const { return whole_; }
    // The region's disjoint, non-empty boxes for `canvas`: the canvas itself when whole, else
    // sorted by top, then left. Valid until the next call of set.
    const std::vector<TxPixelBox>& boxes(const TxImage& canvas);
    // The box holding every box of the region (empty for an empty region; unused when whole).
    const TxPixelBox& bounds() const { return bounds_; }
    // An image of the canvas's size for a copy of canvas pixels (made once, then reused).
    TxImage& canvasSizedScratch(const TxImage& canvas);

    // True only when a region is set and `shape` misses its bounds, so an operation within
    // `shape` draws nothing. Safe without the kit's lock (one atomic read of the bounds as the
    // last set or setWhole left them), so such an operation may end before taking it; false
    // when in doubt (the whole canvas, or a canvas too large for the packed bounds).
    bool surelyMissedBy(const CanvasShape& shape) const;

private:
    // The bounds packed in 16 bits an edge for surelyMissedBy, or kNoQuickMiss.
    static constexpr std::uint64_t kNoQuickMiss = ~std::uint64_t(0);
    void publishBounds(int width, int height);
    std::atomic<std::uint64_t> packedBounds_{kNoQuickMiss};

    bool whole_ = true;
    std::vector<TxPixelBox> boxes_;
    TxPixelBox bounds_;
    // Scratch for set(), kept to spare allocations.
    std::vector<TxPixelBox> cut_;
    std::vector<int> edges_;
    std::vector<TxPixelBox> band_;
    std::vector<TxPixelBox> wholeCanvas_;
    TxImage scratch_;
};

// The canvas's region (whole until the first txClipCanvas).
CanvasClipRegion& kitCanvasClip();

// True when `box` and `shape` share a pixel.
inline bool boxMeetsShape(const TxPixelBox& box, const CanvasShape& shape) {
    return box.left < shape.right && shape.left < box.right && box.top < shape.bottom &&
           shape.top < box.bottom;
}

// The canvas's region's surelyMissedBy, for an operation to end before taking the kit's lock.
inline bool kitCanvasClipSurelyMisses(const CanvasShape& shape) {
    return kitCanvasClip().surelyMissedBy(shape);
}

// True when the canvas has a region and `shape` misses all of it: an operation whose shape lies
// within `shape` draws nothing, so it may stop before working out its exact shape.
inline bool kitCanvasClipMisses(const CanvasShape& shape) {
    const CanvasClipRegion& region = kitCanvasClip();
    return !region.whole() && !boxMeetsShape(region.bounds(), shape);
}

// Calls `step(box)` for every box of the canvas's region that meets `shape`, with the canvas's
// clip box set to that box, and sets the canvas's clip back to the whole canvas afterwards. A
// shape that misses the region's bounds costs four comparisons. `step` must not change the
// region. Returns how many boxes met the shape.
template <class Step>
int kitForEachCanvasClipBox(TxImage& canvas, const CanvasShape& shape, Step&& step) {
    CanvasClipRegion& region = kitCanvasClip();
    if (!region.whole() && !boxMeetsShape(region.bounds(), shape)) return 0;
    int met = 0;
    for (const TxPixelBox& box : region.boxes(canvas)) {
        if (box.top >= shape.bottom) break;  // sorted by top: the rest lie below the shape
        if (!boxMeetsShape(box, shape)) continue;
        canvas.setClip(box);
        step(box);
        ++met;
    }
    canvas.resetClip();
    return met;
}

// The same for an operation that draws on the canvas: after each box, marks what the shape
// widened by one pixel covers of that box as touched for the next presentation
// (kit/canvas/canvas_damage.h), so a clipped operation marks nothing outside the region.
template <class Draw>
int kitDrawOnCanvas(TxImage& canvas, const CanvasShape& shape, Draw&& draw) {
    return kitForEachCanvasClipBox(canvas, shape, [&](const TxPixelBox& box) {
        draw(box);
        kitTouchCanvasPixels(std::max<std::int64_t>(shape.left - 1, box.left),
                             std::max<std::int64_t>(shape.top - 1, box.top),
                             std::min<std::int64_t>(shape.right + 1, box.right),
                             std::min<std::int64_t>(shape.bottom + 1, box.bottom));
    });
}

// A copy from the canvas to the canvas: `copy(dest, src)` runs the rasteriser's copy with the
// block as the caller gave it; `written` and `read` are the block's shapes at its destination
// and source. A pixel is copied when both its destination and its source lie in the region, so
// the source may be in one box of the region and the destination in another: then the source's
// pixels in the region are first copied aside (the result must be as if the whole source were
// read before any write) and the copy runs once per pair of a destination and a source box.
template <class Copy>
void kitCopyWithinCanvas(TxImage& canvas, const CanvasShape& written, const CanvasShape& read,
                         Copy&& copy) {
    CanvasClipRegion& region = kitCanvasClip();
    if (!region.whole() &&
        (!boxMeetsShape(region.bounds(), written) || !boxMeetsShape(region.bounds(), read))) {
        return;
    }
    const std::vector<TxPixelBox>& boxes = region.boxes(canvas);
    int writtenBoxes = 0, readBoxes = 0;
    std::size_t writtenBox = 0, readBox = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxMeetsShape(boxes[i], written)) ++writtenBoxes, writtenBox = i;
        if (boxMeetsShape(boxes[i], read)) ++readBoxes, readBox = i;
    }
    if (writtenBoxes == 0 || readBoxes == 0) return;
    if (writtenBoxes == 1 && readBoxes == 1 && writtenBox == readBox) {
        // One box for both ends: the rasteriser's own copy within one image.
        kitDrawOnCanvas(canvas, written, [&](const TxPixelBox&) { copy(canvas, canvas); });
        return;
    }
    // The source's part inside the region's bounds, copied aside at the same place.
    const TxPixelBox& bounds = region.bounds();
    const std::int64_t left = std::max<std::int64_t>(read.left, bounds.left);
    const std::int64_t top = std::max<std::int64_t>(read.top, bounds.top);
    const std::int64_t right = std::min<std::int64_t>(read.right, bounds.right);
    const std::int64_t bottom = std::min<std::int64_t>(read.bottom, bounds.bottom);
    TxImage& aside = region.canvasSizedScratch(canvas);
    raster::copyBlock(aside, double(left), double(top), double(right - left), double(bottom - top),
                      canvas, double(left), double(top));
    kitDrawOnCanvas(canvas, written, [&](const TxPixelBox&) {
        for (const TxPixelBox& from : boxes) {
            if (!boxMeetsShape(from, read)) continue;
            aside.setClip(from);
            copy(canvas, aside);
        }
        aside.resetClip();
    });
}
