// What drawing touched on the canvas since its last presentation, so that a presentation looks
// only there for what changed, and a raise of the redraw lock with nothing drawn costs nothing.
// Every function here is called with the kit's lock held.
//
// A kit operation either marks what it touches (a box with a pixel of margin around the shape,
// the block a copy writes, the box of a text) or, by default, counts as touching the whole
// canvas (see KitOperation): an operation that forgets to mark is slower, never stale.
#pragma once

#include <cstdint>

#include "kit/row_spans.h"

// The region touched since the last presentation (sized to the canvas; everything at first).
RowSpans& kitCanvasDamage();
// Marks the box between two corners given in either order, cut toward zero, widened by one
// pixel on every side. A NaN corner marks the whole canvas.
void kitTouchCanvasBox(double x0, double y0, double x1, double y1);
void kitTouchWholeCanvas();
