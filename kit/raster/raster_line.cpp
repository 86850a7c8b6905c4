// Lines: the pixels are computed directly from their step number, so only the steps that fall
// on the image are walked, whatever the length of the line.
#include "kit/raster/raster.h"
#include "kit/raster/raster_coord.h"

namespace raster {

void line(TxImage& image, double x0, double y0, double x1, double y1, COLORREF color) {
    using namespace detail;
    std::int64_t ax = 0, ay = 0, bx = 0, by = 0;
    if (color == CLR_INVALID || !cutCoordinate(x0, kCoordLimit, ax) ||
        !cutCoordinate(y0, kCoordLimit, ay) || !cutCoordinate(x1, kCoordLimit, bx) ||
        !cutCoordinate(y1, kCoordLimit, by)) {
        return;
    }
    const std::int64_t adx = bx >= ax ? bx - ax : ax - bx;
    const std::int64_t ady = by >= ay ? by - ay : ay - by;
    const bool xMajor = adx >= ady;
    // Step i (0 .. major - 1) is at a0 + sa * i along the major axis and at
    // b0 + sb * f(i) along the minor one, f(i) = floor((2 i minor + major) / (2 major)).
    const std::int64_t major = xMajor ? adx : ady;
    const std::int64_t minor = xMajor ? ady : adx;
    if (major == 0) {
        return;
    }
    const std::int64_t a0 = xMajor ? ax : ay;
    const std::int64_t b0 = xMajor ? ay : ax;
    const std::int64_t sa = (xMajor ? bx >= ax : by >= ay) ? 1 : -1;
    const std::int64_t sb = (xMajor ? by >= ay : bx >= ax) ? 1 : -1;
    // The clip's range along each axis, last pixel in: only steps inside both are walked,
    // and each step keeps the place the whole line gives it.
    const TxPixelBox clip = image.clipBox();
    const std::int64_t majorLow = xMajor ? clip.left : clip.top;
    const std::int64_t majorHigh = (xMajor ? clip.right : clip.bottom) - 1;
    const std::int64_t minorLow = xMajor ? clip.top : clip.left;
    const std::int64_t minorHigh = (xMajor ? clip.bottom : clip.right) - 1;
    if (majorLow > majorHigh || minorLow > minorHigh) {
        return;
    }

    std::int64_t first = 0;
    std::int64_t last = major - 1;
    // Steps whose major coordinate is inside the clip.
    if (sa > 0) {
        first = std::max(first, majorLow - a0);
        last = std::min(last, majorHigh - a0);
    } else {
        first = std::max(first, a0 - majorHigh);
        last = std::min(last, a0 - majorLow);
    }
    if (first > last) {
        return;
    }
    // Steps whose minor coordinate is inside the clip: f(i) within [kLow, kHigh].
    const std::int64_t kLow = sb > 0 ? minorLow - b0 : b0 - minorHigh;
    const std::int64_t kHigh = sb > 0 ? minorHigh - b0 : b0 - minorLow;
    if (minor == 0) {
        if (kLow > 0 || kHigh < 0) {
            return;
        }
    } else {
        // f(i) >= k  <=>  i >= ceil((2 major k - major) / (2 minor))
        // f(i) <= k  <=>  i <= floor((2 major (k + 1) - major - 1) / (2 minor))
        const Int128 M = major;
        const Int128 twoMinor = Int128(2) * minor;
        const Int128 lo = ceilDiv(2 * M * kLow - M, twoMinor);
        const Int128 hi = floorDiv(2 * M * (Int128(kHigh) + 1) - M - 1, twoMinor);
        if (lo > first) {
            first = lo > last ? last + 1 : std::int64_t(lo);
        }
        if (hi < last) {
            last = hi < first ? first - 1 : std::int64_t(hi);
        }
        if (first > last) {
            return;
        }
    }

    // Walk the visible steps with an exact running remainder (all below 2^63).
    const std::int64_t denominator = 2 * major;
    const Int128 start = Int128(2) * first * minor + major;
    std::int64_t offset = std::int64_t(start / denominator);
    std::int64_t remainder = std::int64_t(start % denominator);
    const COLORREF value = pixelValue(color);
    const std::size_t width = std::size_t(image.width);
    COLORREF* pixels = image.pixels.data();
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t a = a0 + sa * i;
        const std::int64_t b = b0 + sb * offset;
        const std::size_t x = std::size_t(xMajor ? a : b);
        const std::size_t y = std::size_t(xMajor ? b : a);
        pixels[y * width + x] = value;
        remainder += 2 * minor;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        }
    }
    countWork(std::uint64_t(last - first + 1));
}

}  // namespace raster
