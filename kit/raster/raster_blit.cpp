// Block copies between images (or within one), cut at the clip boxes of both.
#include <cstring>

#include "kit/raster/raster.h"
#include "kit/raster/raster_coord.h"

namespace raster {

namespace {

// The part of a block that both images hold, in whole pixels.
struct Block {
    std::int64_t destX, destY, srcX, srcY, width, height;
};

// Cuts one axis: the block starts at dest d and src s and is len long; it may write dest only
// within [dLow, dHigh) and read src only within [sLow, sHigh). Moving one start moves the other
// with it. False when nothing is left.
bool cutAxis(std::int64_t& d, std::int64_t& s, std::int64_t& len, std::int64_t dLow,
             std::int64_t dHigh, std::int64_t sLow, std::int64_t sHigh) {
    if (d < dLow) {
        s += dLow - d;
        len -= dLow - d;
        d = dLow;
    }
    if (s < sLow) {
        d += sLow - s;
        len -= sLow - s;
        s = sLow;
    }
    len = std::min({len, dHigh - d, sHigh - s});
    return len > 0;
}

// Cut by both images' clip boxes (their edges unless a clip is set).
bool cutBlock(const TxImage& dest, double x, double y, double width, double height,
              const TxImage& src, double xSource, double ySource, Block& block) {
    using namespace detail;
    if (!cutCoordinate(x, kCoordLimit, block.destX) ||
        !cutCoordinate(y, kCoordLimit, block.destY) ||
        !cutCoordinate(width, kCoordLimit, block.width) ||
        !cutCoordinate(height, kCoordLimit, block.height) ||
        !cutCoordinate(xSource, kCoordLimit, block.srcX) ||
        !cutCoordinate(ySource, kCoordLimit, block.srcY)) {
        return false;
    }
    const TxPixelBox to = dest.clipBox();
    const TxPixelBox from = src.clipBox();
    return cutAxis(block.destX, block.srcX, block.width, to.left, to.right, from.left,
                   from.right) &&
           cutAxis(block.destY, block.srcY, block.height, to.top, to.bottom, from.top, from.bottom);
}

}  // namespace

void copyBlock(TxImage& dest, double x, double y, double width, double height, const TxImage& src,
               double xSource, double ySource) {
    Block b{};
    if (!cutBlock(dest, x, y, width, height, src, xSource, ySource, b)) {
        return;
    }
    const std::size_t bytes = std::size_t(b.width) * sizeof(COLORREF);
    // Within one image, a block moving down is copied bottom row first so that no source row
    // is overwritten before it is read; memmove settles overlap within a row.
    if (&dest != &src) {
        // Two images never overlap; memcpy is a little faster than memmove.
        for (std::int64_t r = 0; r < b.height; ++r) {
            std::memcpy(dest.row(int(b.destY + r)) + b.destX, src.row(int(b.srcY + r)) + b.srcX,
                        bytes);
        }
    } else {
        const bool bottomUp = b.destY > b.srcY;
        for (std::int64_t i = 0; i < b.height; ++i) {
            const std::int64_t r = bottomUp ? b.height - 1 - i : i;
            std::memmove(dest.row(int(b.destY + r)) + b.destX, src.row(int(b.srcY + r)) + b.srcX,
                         bytes);
        }
    }
    detail::countWork(std::uint64_t(b.height));
}

void copyBlockTransparent(TxImage& dest, double x, double y, double width, double height,
                          const TxImage& src, double xSource, double ySource,
                          COLORREF transparent) {
    Block b{};
    if (!cutBlock(dest, x, y, width, height, src, xSource, ySource, b)) {
        return;
    }
    const COLORREF key = detail::pixelValue(transparent);
    const bool same = &dest == &src;
    const bool bottomUp = same && b.destY > b.srcY;
    // On a shared row, a block moving right is walked from its right end, for the same reason.
    const bool rightToLeft = same && b.destY == b.srcY && b.destX > b.srcX;
    const std::int64_t n = b.width;
    if (!same) {
        // Two images never overlap: each pixel takes the source's or keeps its own and is
        // written back either way, a select the compiler does several pixels at a time.
        for (std::int64_t r = 0; r < b.height; ++r) {
            COLORREF* out = dest.row(int(b.destY + r)) + b.destX;
            const COLORREF* in = src.row(int(b.srcY + r)) + b.srcX;
            for (std::int64_t k = 0; k < n; ++k) {
                const COLORREF p = in[k];
                out[k] = (p & 0x00FFFFFFu) != key ? p : out[k];
            }
        }
        detail::countWork(std::uint64_t(b.height));
        return;
    }
    // Within one image, pixel by pixel in an order that reads every source pixel before it is
    // written over.
    for (std::int64_t i = 0; i < b.height; ++i) {
        const std::int64_t r = bottomUp ? b.height - 1 - i : i;
        COLORREF* out = dest.row(int(b.destY + r)) + b.destX;
        const COLORREF* in = src.row(int(b.srcY + r)) + b.srcX;
        if (rightToLeft) {
            for (std::int64_t k = n - 1; k >= 0; --k) {
                if ((in[k] & 0x00FFFFFFu) != key) {
                    out[k] = in[k];
                }
            }
        } else {
            for (std::int64_t k = 0; k < n; ++k) {
                if ((in[k] & 0x00FFFFFFu) != key) {
                    out[k] = in[k];
                }
            }
        }
    }
    detail::countWork(std::uint64_t(b.height));
}

}  // namespace raster
