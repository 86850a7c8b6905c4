// txSelectFont, txTextOut and txGetTextExtent over the kit's fonts.
//
// Before the first txSelectFont the canvas has the fixed font ("DejaVu Sans Mono") 16 pixels
// high at its own width, a legible console-like default.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "kit/canvas_clip.h"
#include "kit/font_cache.h"
#include "kit/font_lookup.h"
#include "kit/kit_state.h"
#include "kit/text_draw.h"
#include "kit/tx.h"

namespace {

// The canvas's selected font and the arguments it was selected with, so that selecting the
// same font again (widgets do it at every draw) is a few comparisons. Guarded by the kit's
// lock; made once and never destroyed (see kit_state.h).
struct Selection {
    std::shared_ptr<KitFont> font;
    bool chosen = false;  // false: the default font, not yet selected by name
    std::string face;
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

Selection& selection() {
    static Selection* s = new Selection;
    return *s;
}

KitFont& selectedFont() {
    Selection& s = selection();
    if (!s.font) {
        s.font = kitFont(kKitFixedFace, 16, kKitNaturalWidth, 0, false, false, false);
    }
    return *s.font;
}

}  // namespace

void txSelectFont(const char* face, int height, int width, int weight, bool italic,
                  bool underline, bool strikeOut) {
    KitOperation op("txSelectFont", CanvasWrites::Tracked);
    const char* name = face == nullptr ? "" : face;
    Selection& s = selection();
    if (s.chosen && s.font && s.height == height && s.width == width && s.weight == weight &&
        s.italic == italic && s.underline == underline && s.strikeOut == strikeOut &&
        s.face == name) {
        return;
    }
    // kKitNaturalWidth is the kit's own; a caller's -1 is a width of 1, as any negative width
    // counts as its magnitude.
    const int asked = width == kKitNaturalWidth ? 1 : width;
    s.font = kitFont(name, height, asked, weight, italic, underline, strikeOut);
    s.chosen = true;
    s.face.assign(name);
    s.height = height;
    s.width = width;
    s.weight = weight;
    s.italic = italic;
    s.underline = underline;
    s.strikeOut = strikeOut;
}

void txTextOut(double x, double y, const char* text) {
    KitOperation op("txTextOut", CanvasWrites::Tracked);
    KitState& state = kit();
    const COLORREF color = state.outlineColor.load(std::memory_order_relaxed);
    std::int64_t left = 0;
    std::int64_t top = 0;
    if (text == nullptr || state.canvas == nullptr || color == CLR_INVALID ||
        !kitTextCoordinate(x, left) || !kitTextCoordinate(y, top)) {
        return;
    }
    KitFont& font = selectedFont();
    // The text's box, with a whole cell above and below for glyphs that reach out of it. Its
    // rows and left edge are known before its width: a text beside the region is left without
    // measuring it (a width is at most INT32_MAX).
    const std::int64_t cell = font.cellHeight();
    if (kitCanvasClipMisses({left, top - cell, left + INT32_MAX, top + 2 * cell})) return;
    const CanvasShape shape{left, top - cell, left + font.textWidth(text), top + 2 * cell};
    TxImage& canvas = *state.canvas;
    kitDrawOnCanvas(canvas, shape, [&](const TxPixelBox&) {
        kitDrawText(canvas, font, left, top, text, color);
    });
}

SIZE txGetTextExtent(const char* text) {
    KitOperation op("txGetTextExtent", CanvasWrites::Tracked);
    KitFont& font = selectedFont();
    return SIZE{font.textWidth(text), font.cellHeight()};
}
