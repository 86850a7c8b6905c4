// One rasterised glyph of a kit font: its advance and its anti-aliased coverage, placed
// relative to the pen and the top of the text cell. Private to the kit's text.
#pragma once

#include <cstdint>
#include <vector>

struct GlyphMask {
    int advance = 0;  // pixels the pen moves on
    // The coverage block: its top-left corner is `left` pixels right of the pen and `top` rows
    // below the top of the cell; it never reaches outside the cell's rows.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // width * height coverage values, rows top to bottom: 0 none, 255 full.
    std::vector<std::uint8_t> coverage;
};
