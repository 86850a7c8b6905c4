// What drawing touched on the canvas since its last presentation, so that a presentation looks
// only there for what changed, and a raise of the redraw lock with nothing drawn costs nothing.
// Every function here is called with the kit's lock held.
//
// A kit operation either marks what it touches (a box with a pixel of margin around the shape,
// the block a copy writes, the box of a text, each cut to the canvas's clip region: see
// kit/canvas/canvas_clip.h) or, by default, counts as touching the whole canvas (see
// kit/canvas/kit_operation.h): an operation that forgets to mark is slower, never stale.
#pragma once

#include <cstdint>

#include "kit/raster/row_spans.h"

// The region touched since the last presentation (sized to the canvas; everything at first).
RowSpans& kitCanvasDamage();
void kitTouchWholeCanvas();
// Marks the pixels [left, right) x [top, bottom), cut to the canvas; any values are safe.
void kitTouchCanvasPixels(std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom);

// At the end of every operation: what it drew while no frame was open (the redraw lock at 0)
// is handed to the listener below, to be shown soon.
void kitShowDrawingOutsideFrames();
// Calls `listener` whenever an operation ends having drawn while no frame was open (null: none).
// The window thread registers itself here, so that drawing outside frames shows within a tick
// without the canvas knowing the thread. It is called with the kit's lock held: it must be
// quick and must not call the kit.
void kitOnDrawingOutsideFrames(void (*listener)());
