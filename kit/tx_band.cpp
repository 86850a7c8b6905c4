// Stroke bands on the canvas: the canvas-ready check and the kit's lock, then the rasteriser's
// band in the current fill colour.
#include "kit/kit_state.h"
#include "kit/raster_band.h"
#include "kit/tx.h"

void txStrokeBand(double x0, double y0, double x1, double y1, double radius) {
    KitOperation op("txStrokeBand");
    raster::band(*kit().canvas, x0, y0, x1, y1, radius, kit().fillColor);
}
