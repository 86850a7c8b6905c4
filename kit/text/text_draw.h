// Putting kit text onto an image: anti-aliased glyph coverage blended in one colour, the
// background left as it is. Private to the kit's text; callers hold the kit's lock.
//
// Every function clips to the image's clip box (kit/raster/image.h) and accepts any position: work
// is bounded by the length of the text and the part of each glyph that falls inside the clip.
#pragma once

#include <cstdint>

#include "kit/raster/image.h"
#include "kit/text/font_cache.h"
#include "kit/text/glyph_mask.h"
#include "platform/win_types.h"

// A caller's coordinate as a whole pixel: cut toward zero and held within +-2^40 (far off any
// image, and far from overflowing when advances are added). False for NaN.
bool kitTextCoordinate(double value, std::int64_t& out);

// Blends `glyph` with the pen at x and the top of the cell at y, leaving out the columns
// outside [clipLeft, clipRight). Each pixel becomes color * c + pixel * (1 - c) per channel
// for coverage c, so fully covered pixels get exactly `color` and uncovered ones keep theirs.
// CLR_INVALID draws nothing.
void kitBlendGlyph(TxImage& image, std::int64_t x, std::int64_t y, const GlyphMask& glyph,
                   COLORREF color, std::int64_t clipLeft, std::int64_t clipRight);

// Fills rows [y, y + rows) from x over `width` pixels with `color` (CLR_INVALID: nothing).
void kitFillBar(TxImage& image, std::int64_t x, std::int64_t y, std::int64_t width,
                std::int64_t rows, COLORREF color);

// `text` (null counts as empty) in `font` with the top-left corner of its cell at (x, y):
// glyph by glyph, each at the pen, which then moves on by the glyph's advance (no kerning,
// so the text is as wide as font.textWidth says), then the font's underline and strike-out
// bars across that width. Nothing is drawn outside the text's box: x to x + width - 1 across,
// the cell's rows down (a glyph reaching past its advance at the end, such as an italic's
// overhang, is cut there).
void kitDrawText(TxImage& image, KitFont& font, std::int64_t x, std::int64_t y, const char* text,
                 COLORREF color);
