// Off-screen images: making, loading, freeing, and block copies between any two images (the
// canvas's part of a copy honours its clip region).
#include <new>

#include "kit/canvas/canvas_clip.h"
#include "kit/canvas/kit_operation.h"
#include "kit/files/picture_load.h"
#include "kit/raster/raster.h"
#include "kit/tx.h"

namespace {

// Largest side of an image the kit makes.
constexpr int kMaxImageSide = 16384;

// A requested side in whole pixels: cut toward zero, then held within 1 .. kMaxImageSide
// (NaN counts as 1).
int imageSide(double value) {
    if (!(value >= 1.0)) {
        return 1;
    }
    if (value >= double(kMaxImageSide)) {
        return kMaxImageSide;
    }
    return int(value);
}

// A black image, or nullptr when memory runs out.
TxImage* newImage(int width, int height) {
    try {
        return new TxImage(width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

HDC txCreateCompatibleDC(double width, double height) {
    kitRequireReady("txCreateCompatibleDC");
    // Made outside the kit's lock: a new image is nobody else's yet.
    return newImage(imageSide(width), imageSide(height));
}

HDC txLoadImage(const char* fileName) {
    kitRequireReady("txLoadImage");
    // Read outside the kit's lock: the new image is nobody else's yet.
    return kitLoadPictureFile(fileName);
}

void txDeleteDC(HDC image) {
    KitOperation op("txDeleteDC", CanvasWrites::Tracked);
    if (image != nullptr && image != canvasState().canvas) {
        delete image;
    }
}

namespace {

// Copies with txBitBlt's or txTransparentBlt's arguments, honouring the canvas's clip region:
// `copy(dest, src)` runs the rasteriser's copy between two images with their clip boxes set.
// Runs the ready check, then takes the kit's lock unless the copy's canvas end surely misses
// the region (kit/canvas/canvas_clip.h): then nothing is copied. False when an image is null.
template <class Copy>
bool copyHonouringClip(const char* operation, TxImage* dest, double x, double y, double width,
                       double height, TxImage* src, double xSource, double ySource, Copy&& copy) {
    kitRequireReady(operation);
    if (dest == nullptr || src == nullptr) return false;
    TxImage& canvas = *canvasState().canvas;
    const bool toCanvas = dest == &canvas;
    const bool fromCanvas = src == &canvas;
    CanvasShape written, read;
    if (!canvasShapeOfBlock(x, y, width, height, written) ||
        !canvasShapeOfBlock(xSource, ySource, width, height, read)) {
        return true;  // NaN: nothing is copied
    }
    if ((toCanvas && kitCanvasClipSurelyMisses(written)) ||
        (fromCanvas && kitCanvasClipSurelyMisses(read))) {
        return true;
    }
    KitOperation op(operation, CanvasWrites::Tracked);
    if (!toCanvas && !fromCanvas) {
        copy(*dest, *src);
    } else if (!fromCanvas) {
        kitDrawOnCanvas(canvas, written, [&](const TxPixelBox&) { copy(*dest, *src); });
    } else if (!toCanvas) {
        kitForEachCanvasClipBox(canvas, read, [&](const TxPixelBox&) { copy(*dest, *src); });
    } else {
        kitCopyWithinCanvas(canvas, written, read, copy);
    }
    return true;
}

}  // namespace

bool txBitBlt(HDC dest, double x, double y, double width, double height, HDC src, double xSource,
              double ySource) {
    return copyHonouringClip("txBitBlt", dest, x, y, width, height, src, xSource, ySource,
                             [&](TxImage& to, const TxImage& from) {
                                 raster::copyBlock(to, x, y, width, height, from, xSource, ySource);
                             });
}

bool txTransparentBlt(HDC dest, double x, double y, double width, double height, HDC src,
                      double xSource, double ySource, COLORREF transparent) {
    return copyHonouringClip("txTransparentBlt", dest, x, y, width, height, src, xSource, ySource,
                             [&](TxImage& to, const TxImage& from) {
                                 raster::copyBlockTransparent(to, x, y, width, height, from,
                                                              xSource, ySource, transparent);
                             });
}
