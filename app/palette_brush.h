// The brush controls in the shared canvas's bottom bar: the palette strip of eight swatches,
// the pick of a colour from it, and the "+"/"-" radius buttons. The brush itself lives in
// appState.brushColor and appState.brushRadius.
#pragma once

#include "widgets/push_button.h"

// Draws swatch i (0..7) as txRectangle(50 * i, H - 99, 50 * i + 50, H) outlined and filled in
// appState.palette[i], H read afresh per swatch. The kit leaves the right and bottom edges out,
// so the swatches cover x 0..399 and y H - 99..H - 1. Leaves outline and fill at palette[7].
void drawPaletteStrip();

// With the frame's snapshot: when pointerX <= 400 compared unsigned (a negative x fails), and
// pointerY >= H - 99, and leftDown, the brush colour becomes the canvas pixel under the pointer
// (a swatch's colour, or the bar's black in the column x = 400). The column 400 is a fixed
// bound, not derived from the width. A pointer below the canvas (possible while the button is
// held and the pointer dragged out of the window) reads no pixel and leaves the colour as is.
void pickBrushColor(bool leftDown, int pointerX, int pointerY);

// The brush radius's bounds: at the least a dot is one pixel, at the most it still fits the
// pane (a 400-pixel dot).
constexpr float minBrushRadius = 0.5f;
constexpr float maxBrushRadius = 200.0f;

// The radius held within minBrushRadius .. maxBrushRadius (NaN gives the least), as the own
// dots are stamped and sent with it.
float heldBrushRadius(float radius);

// "+" pressed adds 0.5 to the radius, then "-" pressed takes 0.5 off (each sum in double,
// stored back as float), each held within the bounds: "-" stops at 0.5 and "+" at 200, so the
// brush can neither turn inside out nor outgrow the pane. Both pressed leave it as it was.
void adjustBrushRadius(const PushButton& plusButton, const PushButton& minusButton);
