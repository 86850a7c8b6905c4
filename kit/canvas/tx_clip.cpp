// The canvas's clip region: set, and set back to the whole canvas.
#include "kit/canvas/canvas_clip.h"
#include "kit/canvas/kit_operation.h"
#include "kit/tx.h"

void txClipCanvas(const TxBox* boxes, int count) {
    KitOperation op("txClipCanvas", CanvasWrites::Tracked);
    const TxImage& canvas = *canvasState().canvas;
    kitCanvasClip().set(boxes, count, canvas.width, canvas.height);
}

void txUnclipCanvas() {
    KitOperation op("txUnclipCanvas", CanvasWrites::Tracked);
    kitCanvasClip().setWhole();
}
