// Text in the kit's fixed font (DejaVu Sans Mono) straight onto an image, outside the canvas's
// font selection: the presenter draws the console's rows over each presented frame with it.
// The caller holds the kit's lock.
#pragma once

#include "kit/raster/image.h"

// Draws `text` with its top-left corner at (x, y), one character per cell of
// cellWidth x cellHeight pixels, in `color`, on a transparent background; clipped to the image.
void kitDrawFixedText(TxImage& image, int x, int y, const char* text, int cellWidth, int cellHeight,
                      COLORREF color);
