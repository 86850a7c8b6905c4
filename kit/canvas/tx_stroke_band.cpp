// Stroke bands on the canvas: the canvas-ready check and the kit's lock, then the rasteriser's
// band in the current fill colour, once per box of the clip region the band meets.
#include <algorithm>

#include "kit/canvas/canvas_clip.h"
#include "kit/canvas/kit_operation.h"
#include "kit/raster/stroke_band.h"
#include "kit/tx.h"

void txStrokeBand(double x0, double y0, double x1, double y1, double radius) {
    kitRequireReady("txStrokeBand");
    raster::BandGeometry g;
    if (!raster::bandGeometry(x0, y0, x1, y1, radius, g)) return;
    // The band lies within the box around its two end dots' boxes. One that surely misses the
    // region ends here, without the lock (kit/canvas/canvas_clip.h).
    const CanvasShape shape{std::min(g.centreX, g.centreX + g.dx) - g.below,
                            std::min(g.centreY, g.centreY + g.dy) - g.below,
                            std::max(g.centreX, g.centreX + g.dx) + g.above,
                            std::max(g.centreY, g.centreY + g.dy) + g.above};
    if (kitCanvasClipSurelyMisses(shape)) return;
    KitOperation op("txStrokeBand", CanvasWrites::Tracked);
    TxImage& canvas = *canvasState().canvas;
    const COLORREF fill = canvasState().fillColor;
    if (fill == CLR_INVALID) return;
    kitDrawOnCanvas(canvas, shape,
                    [&](const TxPixelBox&) { raster::band(canvas, x0, y0, x1, y1, radius, fill); });
}

bool txStrokeBandShape(double x0, double y0, double x1, double y1, double radius,
                       TxStrokeBandShape& shape) {
    kitRequireReady("txStrokeBandShape");
    raster::BandGeometry g;
    if (!raster::bandGeometry(x0, y0, x1, y1, radius, g)) return false;
    shape = TxStrokeBandShape{g.centreX, g.centreY, g.dx, g.dy, g.below, g.above};
    return true;
}
