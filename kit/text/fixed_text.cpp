#include "kit/text/fixed_text.h"

#include <memory>

#include "kit/text/font_cache.h"
#include "kit/text/font_lookup.h"
#include "kit/text/text_draw.h"

namespace {

// The font of the last call: the presenter draws every row of every frame with the same cell,
// so this saves even the cache look-up. Guarded by the kit's lock; never destroyed.
struct FixedFont {
    std::shared_ptr<KitFont> font;
    int cellWidth = 0;
    int cellHeight = 0;
};

FixedFont& fixedFont() {
    static FixedFont* f = new FixedFont;
    return *f;
}

}  // namespace

void kitDrawFixedText(TxImage& image, int x, int y, const char* text, int cellWidth, int cellHeight,
                      COLORREF color) {
    if (text == nullptr || color == CLR_INVALID || cellWidth <= 0 || cellHeight <= 0) {
        return;
    }
    FixedFont& f = fixedFont();
    if (!f.font || f.cellWidth != cellWidth || f.cellHeight != cellHeight) {
        f.font = kitFont(kKitFixedFace, cellHeight, cellWidth, 0, false, false, false);
        f.cellWidth = cellWidth;
        f.cellHeight = cellHeight;
    }
    std::int64_t cellLeft = x;
    for (const char* c = text; *c != '\0'; ++c, cellLeft += cellWidth) {
        const GlyphMask& glyph = f.font->glyph(static_cast<unsigned char>(*c));
        // Centred in its cell, in case the face's advance came out a pixel off the cell width,
        // and kept inside it.
        kitBlendGlyph(image, cellLeft + (cellWidth - glyph.advance) / 2, y, glyph, color, cellLeft,
                      cellLeft + cellWidth);
    }
}
