/*
 * Blends glyph masks and solid bars onto the rows of an image. kitDrawText measures the text,
 * blends glyph after glyph along a moving pen, then lays the two bars over the same width.
 * Positions stay 64-bit until they have been cut to the clip box, and are narrowed to int just to
 * fetch a row.
 */
#include "kit/text/text_draw.h"

#include <algorithm>
#include <cmath>

#include "kit/raster/raster_coord.h"

namespace {

// Adding a text width of up to INT32_MAX to this stays far inside 64 bits.
constexpr std::int64_t kCoordinateLimit = std::int64_t(1) << 40;

// Adding 127 before the division rounds to the nearest value: colour 200 over pixel 100 at
// coverage 128 gives 38427 / 255 = 150. Full coverage returns the colour as passed, so its top
// byte must already be clear.
COLORREF blend(COLORREF pixel, COLORREF color, unsigned coverage) {
    if (coverage >= 255) {
        return color;
    }
    const unsigned rest = 255 - coverage;
    auto channel = [&](int shift) {
        const unsigned c = (color >> shift) & 0xFF;
        const unsigned p = (pixel >> shift) & 0xFF;
        return ((c * coverage + p * rest + 127) / 255) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

}  // namespace

bool kitTextCoordinate(double value, std::int64_t& out) {
    return raster::detail::cutCoordinate(value, kCoordinateLimit, out);
}

void kitBlendGlyph(TxImage& image, std::int64_t x, std::int64_t y, const GlyphMask& glyph,
                   COLORREF color, std::int64_t clipLeft, std::int64_t clipRight) {
    if (color == CLR_INVALID || glyph.width <= 0 || glyph.height <= 0) {
        return;
    }
    // Has to follow the CLR_INVALID test, since masking would turn that value into white.
    color &= 0x00FFFFFF;
    const std::int64_t left = x + glyph.left;
    const std::int64_t top = y + glyph.top;
    const TxPixelBox clip = image.clipBox();
    const std::int64_t x0 = std::max<std::int64_t>({left, clipLeft, clip.left});
    const std::int64_t y0 = std::max<std::int64_t>(top, clip.top);
    const std::int64_t x1 = std::min<std::int64_t>({left + glyph.width, clipRight, clip.right});
    const std::int64_t y1 = std::min<std::int64_t>(top + glyph.height, clip.bottom);
    for (std::int64_t py = y0; py < y1 && x0 < x1; ++py) {
        // y0 is at least top, so the row offset cannot be negative; likewise px - left below.
        const std::uint8_t* coverage =
            glyph.coverage.data() + std::size_t(py - top) * std::size_t(glyph.width);
        COLORREF* row = image.row(int(py));
        for (std::int64_t px = x0; px < x1; ++px) {
            const unsigned c = coverage[px - left];
            if (c != 0) {
                row[px] = blend(row[px], color, c);
            }
        }
    }
}

void kitFillBar(TxImage& image, std::int64_t x, std::int64_t y, std::int64_t width,
                std::int64_t rows, COLORREF color) {
    if (color == CLR_INVALID || width <= 0 || rows <= 0) {
        return;
    }
    color &= 0x00FFFFFF;
    const TxPixelBox clip = image.clipBox();
    const std::int64_t x0 = std::max<std::int64_t>(x, clip.left);
    const std::int64_t y0 = std::max<std::int64_t>(y, clip.top);
    const std::int64_t x1 = std::min<std::int64_t>(x + width, clip.right);
    const std::int64_t y1 = std::min<std::int64_t>(y + rows, clip.bottom);
    // A bar wholly outside the clip gives a reversed range, which std::fill must not receive.
    if (x0 >= x1) {
        return;
    }
    for (std::int64_t py = y0; py < y1; ++py) {
        COLORREF* row = image.row(int(py));
        std::fill(row + x0, row + x1, color);
    }
}

void kitDrawText(TxImage& image, KitFont& font, std::int64_t x, std::int64_t y, const char* text,
                 COLORREF color) {
    if (text == nullptr || color == CLR_INVALID) {
        return;
    }
    // Measured first because it is the right-hand limit for each glyph drawn below.
    const std::int64_t width = font.textWidth(text);
    std::int64_t pen = x;
    for (const char* c = text; *c != '\0'; ++c) {
        const GlyphMask& glyph = font.glyph(static_cast<unsigned char>(*c));
        kitBlendGlyph(image, pen, y, glyph, color, x, x + width);
        pen += glyph.advance;
    }
    kitFillBar(image, x, y + font.underlineTop(), width, font.underlineThickness(), color);
    kitFillBar(image, x, y + font.strikeOutTop(), width, font.strikeOutThickness(), color);
}
