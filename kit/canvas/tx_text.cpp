// txSelectFont, txTextOut and txGetTextExtent over the kit's fonts.
//
// Before the first txSelectFont the canvas has the fixed font ("DejaVu Sans Mono") 16 pixels
// high at its own width, a legible console-like default.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "kit/canvas/canvas_clip.h"
#include "kit/canvas/kit_operation.h"
#include "kit/text/font_cache.h"
#include "kit/text/font_lookup.h"
#include "kit/text/text_draw.h"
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
    // The selected font's cell height, set with `font` and read without the lock by a text
    // that may lie beside the clip region; -1 until a font is made.
    std::atomic<int> cellHeight{-1};
};

Selection& selection() {
    static Selection* s = new Selection;
    return *s;
}

KitFont& selectedFont() {
    Selection& s = selection();
    if (!s.font) {
        s.font = kitFont(kKitFixedFace, 16, kKitNaturalWidth, 0, false, false, false);
        s.cellHeight.store(s.font->cellHeight(), std::memory_order_release);
    }
    return *s.font;
}

}  // namespace

void txSelectFont(const char* face, int height, int width, int weight, bool italic, bool underline,
                  bool strikeOut) {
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
    s.cellHeight.store(s.font->cellHeight(), std::memory_order_release);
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
    kitRequireReady("txTextOut");
    CanvasState& state = canvasState();
    const COLORREF color = state.outlineColor.load(std::memory_order_relaxed);
    std::int64_t left = 0;
    std::int64_t top = 0;
    if (text == nullptr || color == CLR_INVALID || !kitTextCoordinate(x, left) ||
        !kitTextCoordinate(y, top)) {
        return;
    }
    // The text's box, with a whole cell above and below for glyphs that reach out of it. Its
    // rows and left edge are known before its width (at most INT32_MAX): a text beside the
    // region's bounds ends here, without the lock (kit/canvas/canvas_clip.h).
    auto rowsAndLeft = [&](std::int64_t cell) {
        return CanvasShape{left, top - cell, left + INT32_MAX, top + 2 * cell};
    };
    const int publishedCell = selection().cellHeight.load(std::memory_order_acquire);
    if (publishedCell >= 0 && kitCanvasClipSurelyMisses(rowsAndLeft(publishedCell))) return;
    KitOperation op("txTextOut", CanvasWrites::Tracked);
    KitFont& font = selectedFont();
    const std::int64_t cell = font.cellHeight();
    if (kitCanvasClipMisses(rowsAndLeft(cell))) return;
    const CanvasShape shape{left, top - cell, left + font.textWidth(text), top + 2 * cell};
    TxImage& canvas = *state.canvas;
    kitDrawOnCanvas(canvas, shape,
                    [&](const TxPixelBox&) { kitDrawText(canvas, font, left, top, text, color); });
}

SIZE txGetTextExtent(const char* text) {
    KitOperation op("txGetTextExtent", CanvasWrites::Tracked);
    KitFont& font = selectedFont();
    return SIZE{font.textWidth(text), font.cellHeight()};
}
