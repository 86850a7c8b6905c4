#include "kit/canvas/canvas_clip.h"

#include <algorithm>

#include "kit/canvas/canvas_state.h"
#include "kit/raster/raster_coord.h"

namespace {

using raster::detail::cutBox;
using raster::detail::CutBox;
using raster::detail::cutCoordinate;
using raster::detail::kCoordLimit;

// Input boxes a region has room for from the first time it is set.
constexpr int kReservedBoxes = 32;

}  // namespace

bool canvasShapeOfBox(double x0, double y0, double x1, double y1, CanvasShape& shape) {
    CutBox box{};
    if (!cutBox(x0, y0, x1, y1, kCoordLimit, box)) return false;
    shape = {box.left, box.top, box.right, box.bottom};
    return true;
}

bool canvasShapeOfLine(double x0, double y0, double x1, double y1, CanvasShape& shape) {
    CutBox box{};
    if (!cutBox(x0, y0, x1, y1, kCoordLimit, box)) return false;
    shape = {box.left, box.top, box.right + 1, box.bottom + 1};
    return true;
}

bool canvasShapeOfBlock(double x, double y, double width, double height, CanvasShape& shape) {
    std::int64_t left = 0, top = 0, w = 0, h = 0;
    if (!cutCoordinate(x, kCoordLimit, left) || !cutCoordinate(y, kCoordLimit, top) ||
        !cutCoordinate(width, kCoordLimit, w) || !cutCoordinate(height, kCoordLimit, h)) {
        return false;
    }
    // A block of no width or height is empty; edges within 2^61, far from overflowing.
    shape = {left, top, left + std::max<std::int64_t>(w, 0), top + std::max<std::int64_t>(h, 0)};
    return true;
}

void CanvasClipRegion::set(const TxBox* boxes, int count, int width, int height) {
    // Room for the most boxes a region of this many (or, at the least, of kReservedBoxes) can
    // come to, made the first time: a frame's region may grow past any before it without
    // allocating. n boxes make at most 2n - 1 bands of at most n boxes each.
    const std::size_t n = std::size_t(std::max(count, kReservedBoxes));
    if (cut_.capacity() < n) {
        cut_.reserve(n);
        edges_.reserve(2 * n);
        band_.reserve(n);
        boxes_.reserve(2 * n * n);
    }
    whole_ = false;
    boxes_.clear();
    cut_.clear();
    edges_.clear();
    bounds_ = {};
    for (int i = 0; boxes != nullptr && i < count; ++i) {
        CutBox c{};
        if (!cutBox(boxes[i].x0, boxes[i].y0, boxes[i].x1, boxes[i].y1, kCoordLimit, c)) continue;
        const TxPixelBox box{int(std::clamp<std::int64_t>(c.left, 0, width)),
                             int(std::clamp<std::int64_t>(c.top, 0, height)),
                             int(std::clamp<std::int64_t>(c.right, 0, width)),
                             int(std::clamp<std::int64_t>(c.bottom, 0, height))};
        if (box.empty()) continue;
        cut_.push_back(box);
        edges_.push_back(box.top);
        edges_.push_back(box.bottom);
    }
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());

    // Bands between successive edges: the union of the x ranges of the boxes that cover the
    // band, as sorted, non-touching ranges. A band equal to the one just above it (and
    // adjoining it) grows that band's boxes down instead of adding its own.
    std::size_t above = 0;       // where the band above starts in boxes_
    std::size_t aboveCount = 0;  // its boxes; 0 when there is no band right above
    for (std::size_t k = 0; k + 1 < edges_.size(); ++k) {
        const int y0 = edges_[k];
        const int y1 = edges_[k + 1];
        band_.clear();
        for (const TxPixelBox& box : cut_) {
            if (box.top <= y0 && box.bottom >= y1) band_.push_back({box.left, y0, box.right, y1});
        }
        if (band_.empty()) {
            aboveCount = 0;
            continue;
        }
        std::sort(band_.begin(), band_.end(),
                  [](const TxPixelBox& a, const TxPixelBox& b) { return a.left < b.left; });
        std::size_t merged = 0;
        for (std::size_t i = 1; i < band_.size(); ++i) {
            if (band_[i].left <= band_[merged].right) {
                band_[merged].right = std::max(band_[merged].right, band_[i].right);
            } else {
                band_[++merged] = band_[i];
            }
        }
        band_.resize(merged + 1);
        bool same = aboveCount == band_.size();
        for (std::size_t i = 0; same && i < band_.size(); ++i) {
            const TxPixelBox& up = boxes_[above + i];
            same = up.left == band_[i].left && up.right == band_[i].right;
        }
        if (same) {
            for (std::size_t i = 0; i < aboveCount; ++i) boxes_[above + i].bottom = y1;
            continue;
        }
        above = boxes_.size();
        aboveCount = band_.size();
        boxes_.insert(boxes_.end(), band_.begin(), band_.end());
    }

    for (const TxPixelBox& box : boxes_) {
        if (bounds_.empty()) {
            bounds_ = box;
        } else {
            bounds_ = {std::min(bounds_.left, box.left), std::min(bounds_.top, box.top),
                       std::max(bounds_.right, box.right), std::max(bounds_.bottom, box.bottom)};
        }
    }
    publishBounds(width, height);
}

void CanvasClipRegion::publishBounds(int width, int height) {
    constexpr int kMostPacked = 0xFFFF;
    if (width > kMostPacked || height > kMostPacked) {
        packedBounds_.store(kNoQuickMiss, std::memory_order_release);
        return;
    }
    // Edges lie within the canvas, so each fits in 16 bits; an empty region packs as 0.
    const TxPixelBox b = bounds_.empty() ? TxPixelBox{} : bounds_;
    packedBounds_.store(std::uint64_t(std::uint16_t(b.left)) |
                            std::uint64_t(std::uint16_t(b.top)) << 16 |
                            std::uint64_t(std::uint16_t(b.right)) << 32 |
                            std::uint64_t(std::uint16_t(b.bottom)) << 48,
                        std::memory_order_release);
}

bool CanvasClipRegion::surelyMissedBy(const CanvasShape& shape) const {
    const std::uint64_t packed = packedBounds_.load(std::memory_order_acquire);
    if (packed == kNoQuickMiss) return false;
    const TxPixelBox b{int(packed & 0xFFFF), int(packed >> 16 & 0xFFFF), int(packed >> 32 & 0xFFFF),
                       int(packed >> 48)};
    return b.empty() || !boxMeetsShape(b, shape);
}

const std::vector<TxPixelBox>& CanvasClipRegion::boxes(const TxImage& canvas) {
    if (!whole_) return boxes_;
    wholeCanvas_.assign(1, TxPixelBox{0, 0, canvas.width, canvas.height});
    return wholeCanvas_;
}

TxImage& CanvasClipRegion::canvasSizedScratch(const TxImage& canvas) {
    if (scratch_.width != canvas.width || scratch_.height != canvas.height) {
        scratch_ = TxImage(canvas.width, canvas.height);
    }
    return scratch_;
}

CanvasClipRegion& kitCanvasClip() { return canvasState().canvasClip; }
