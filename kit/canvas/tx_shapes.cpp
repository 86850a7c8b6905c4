// Colours and shapes on the canvas: the canvas-ready check and the kit's lock, then the
// rasteriser with the current colours, once per box of the clip region the shape meets.
#include "kit/canvas/canvas_clip.h"
#include "kit/canvas/kit_operation.h"
#include "kit/raster/raster.h"
#include "kit/tx.h"

// The colours are the kit's atomic settings: their calls run the ready check and take no lock.
void txSetColor(COLORREF color) {
    kitRequireReady("txSetColor");
    canvasState().outlineColor.store(color, std::memory_order_relaxed);
}

COLORREF txGetColor() {
    kitRequireReady("txGetColor");
    return canvasState().outlineColor.load(std::memory_order_relaxed);
}

void txSetFillColor(COLORREF color) {
    kitRequireReady("txSetFillColor");
    canvasState().fillColor.store(color, std::memory_order_relaxed);
}

COLORREF txGetFillColor() {
    kitRequireReady("txGetFillColor");
    return canvasState().fillColor.load(std::memory_order_relaxed);
}

// A shape that surely misses the canvas's region ends after the ready check, without the lock
// (kit/canvas/canvas_clip.h): the frame's many calls outside its damage cost next to nothing.
void txClear() {
    kitRequireReady("txClear");
    const TxImage& size = *canvasState().canvas;
    const CanvasShape whole{0, 0, size.width, size.height};
    if (kitCanvasClipSurelyMisses(whole)) return;
    KitOperation op("txClear", CanvasWrites::Tracked);
    TxImage& canvas = *canvasState().canvas;
    const COLORREF fill = canvasState().fillColor;
    if (fill == CLR_INVALID) return;
    kitDrawOnCanvas(canvas, whole, [&](const TxPixelBox&) { raster::fill(canvas, fill); });
}

void txLine(double x0, double y0, double x1, double y1) {
    kitRequireReady("txLine");
    CanvasShape shape;
    if (!canvasShapeOfLine(x0, y0, x1, y1, shape) || kitCanvasClipSurelyMisses(shape)) return;
    KitOperation op("txLine", CanvasWrites::Tracked);
    TxImage& canvas = *canvasState().canvas;
    const COLORREF pen = canvasState().outlineColor;
    if (pen == CLR_INVALID) return;
    kitDrawOnCanvas(canvas, shape,
                    [&](const TxPixelBox&) { raster::line(canvas, x0, y0, x1, y1, pen); });
}

namespace {

// A shape inside a box, outlined and filled in the current colours by `draw` (a rasteriser
// function with the box's signature), once per clip box it meets.
using BoxShapeRaster = void (*)(TxImage&, double, double, double, double, COLORREF, COLORREF);
void drawBoxShape(const char* operation, double x0, double y0, double x1, double y1,
                  BoxShapeRaster draw) {
    kitRequireReady(operation);
    CanvasShape shape;
    if (!canvasShapeOfBox(x0, y0, x1, y1, shape) || kitCanvasClipSurelyMisses(shape)) return;
    KitOperation op(operation, CanvasWrites::Tracked);
    TxImage& canvas = *canvasState().canvas;
    const COLORREF pen = canvasState().outlineColor;
    const COLORREF fill = canvasState().fillColor;
    if (pen == CLR_INVALID && fill == CLR_INVALID) return;
    kitDrawOnCanvas(canvas, shape,
                    [&](const TxPixelBox&) { draw(canvas, x0, y0, x1, y1, pen, fill); });
}

}  // namespace

void txRectangle(double x0, double y0, double x1, double y1) {
    drawBoxShape("txRectangle", x0, y0, x1, y1, raster::rectangle);
}

void txEllipse(double x0, double y0, double x1, double y1) {
    drawBoxShape("txEllipse", x0, y0, x1, y1, raster::ellipse);
}

COLORREF txGetPixel(double x, double y) {
    KitOperation op("txGetPixel", CanvasWrites::Tracked);
    return raster::pixelAt(*canvasState().canvas, x, y);
}
