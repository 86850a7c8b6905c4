#include "app/palette_brush.h"

#include <cstdint>

#include "app/app_state.h"
#include "app/canvas_layout.h"
#include "kit/tx.h"

namespace {
// It takes in the bar's black column just right of the last swatch.
constexpr std::uint32_t pickRightEdge = CanvasLayout::paletteRight;
}  // namespace

void drawPaletteStrip() {
    for (int i = 0; i < CanvasLayout::swatchCount; ++i) {
        const COLORREF color = appState.palette[i];
        txSetColor(color);
        txSetFillColor(color);
        const TxBox swatch = CanvasLayout::ofCanvas().swatch(i);
        txRectangle(swatch.x0, swatch.y0, swatch.x1, swatch.y1);
    }
}

void pickBrushColor(bool leftDown, int pointerX, int pointerY) {
    if (std::uint32_t(pointerX) > pickRightEdge) return;
    if (pointerY < CanvasLayout::ofCanvas().barTop) return;
    if (!leftDown) return;
    const COLORREF picked = txGetPixel(pointerX, pointerY);
    // Off the canvas there is no pixel; "none" as a brush would draw nothing and send white.
    if (picked == CLR_INVALID) return;
    appState.brushColor = picked;
}

float heldBrushRadius(float radius) {
    if (!(radius >= minBrushRadius)) return minBrushRadius;  // also NaN
    return radius > maxBrushRadius ? maxBrushRadius : radius;
}

void adjustBrushRadius(const PushButton& plusButton, const PushButton& minusButton) {
    if (plusButton.isPressed())
        appState.brushRadius = heldBrushRadius(float(double(appState.brushRadius) + 0.5));
    if (minusButton.isPressed())
        appState.brushRadius = heldBrushRadius(float(double(appState.brushRadius) - 0.5));
}
