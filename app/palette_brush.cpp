#include "app/palette_brush.h"

#include <cstdint>

#include "app/app_state.h"
#include "kit/tx.h"

namespace {
constexpr int swatchCount = 8;
constexpr int swatchWidth = 50;
constexpr int barHeight = 99;
// Fixed, not W / 2: it takes in the bar's black column just right of the last swatch.
constexpr std::uint32_t pickRightEdge = 400;
}  // namespace

void drawPaletteStrip() {
    for (int i = 0; i < swatchCount; ++i) {
        const COLORREF color = appState.palette[i];
        txSetColor(color);
        txSetFillColor(color);
        const int height = txGetExtent().y;
        txRectangle(swatchWidth * i, height - barHeight, swatchWidth * i + swatchWidth, height);
    }
}

void pickBrushColor(bool leftDown, int pointerX, int pointerY) {
    if (std::uint32_t(pointerX) > pickRightEdge) return;
    if (pointerY < txGetExtent().y - barHeight) return;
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
