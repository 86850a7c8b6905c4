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

// "+" pressed adds 0.5 to the radius, then "-" pressed takes 0.5 off (each sum in double,
// stored back as float); both pressed leave it as it was. No bounds: the radius may go below
// zero. Growing it cannot reach infinity: at 2^24 a float no longer takes the extra 0.5.
void adjustBrushRadius(const PushButton& plusButton, const PushButton& minusButton);
