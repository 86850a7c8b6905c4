// Colours and shapes on the canvas: the canvas-ready check and the kit's lock, then the
// rasteriser with the current colours.
#include "kit/canvas_damage.h"
#include "kit/kit_state.h"
#include "kit/raster.h"
#include "kit/tx.h"

// Kept for later calls only: pixels already drawn keep their colour, so no part of the canvas is
// touched. txTextOut draws with the same value.
void txSetColor(COLORREF color) {
    KitOperation op("txSetColor", CanvasWrites::Tracked);
    kit().outlineColor = color;
}

COLORREF txGetColor() {
    KitOperation op("txGetColor", CanvasWrites::Tracked);
    return kit().outlineColor;
}

// txStrokeBand reads this value as well, so a change here also recolours the bands drawn after it.
void txSetFillColor(COLORREF color) {
    KitOperation op("txSetFillColor", CanvasWrites::Tracked);
    kit().fillColor = color;
}

COLORREF txGetFillColor() {
    KitOperation op("txGetFillColor", CanvasWrites::Tracked);
    return kit().fillColor;
}

void txClear() {
    KitOperation op("txClear", CanvasWrites::Tracked);
    // With CLR_INVALID the fill below changes no pixel, so the canvas is not touched either.
    if (kit().fillColor != CLR_INVALID) kitTouchWholeCanvas();
    raster::fill(*kit().canvas, kit().fillColor);
}

void txLine(double x0, double y0, double x1, double y1) {
    KitOperation op("txLine", CanvasWrites::Tracked);
    kitTouchCanvasBox(x0, y0, x1, y1);
    raster::line(*kit().canvas, x0, y0, x1, y1, kit().outlineColor);
}

// Corners may come in either order: (5, 5, 2, 2) covers columns and rows 2 to 4, eight outline
// pixels around one filled pixel.
void txRectangle(double x0, double y0, double x1, double y1) {
    KitOperation op("txRectangle", CanvasWrites::Tracked);
    kitTouchCanvasBox(x0, y0, x1, y1);
    raster::rectangle(*kit().canvas, x0, y0, x1, y1, kit().outlineColor, kit().fillColor);
}

void txEllipse(double x0, double y0, double x1, double y1) {
    KitOperation op("txEllipse", CanvasWrites::Tracked);
    kitTouchCanvasBox(x0, y0, x1, y1);
    raster::ellipse(*kit().canvas, x0, y0, x1, y1, kit().outlineColor, kit().fillColor);
}

// Only reads the canvas, so there is no box to touch.
COLORREF txGetPixel(double x, double y) {
    KitOperation op("txGetPixel", CanvasWrites::Tracked);
    return raster::pixelAt(*kit().canvas, x, y);
}
