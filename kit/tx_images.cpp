// Off-screen images: making, loading, freeing, and block copies between any two images.
#include <new>

#include "kit/canvas_damage.h"
#include "kit/kit_state.h"
#include "kit/picture_load.h"
#include "kit/raster.h"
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
    if (image != nullptr && image != kit().canvas) {
        delete image;
    }
}

bool txBitBlt(HDC dest, double x, double y, double width, double height, HDC src,
              double xSource, double ySource) {
    KitOperation op("txBitBlt", CanvasWrites::Tracked);
    if (dest == nullptr || src == nullptr) {
        return false;
    }
    if (dest == kit().canvas) kitTouchCanvasBox(x, y, x + width, y + height);
    raster::copyBlock(*dest, x, y, width, height, *src, xSource, ySource);
    return true;
}

bool txTransparentBlt(HDC dest, double x, double y, double width, double height, HDC src,
                      double xSource, double ySource, COLORREF transparent) {
    KitOperation op("txTransparentBlt", CanvasWrites::Tracked);
    if (dest == nullptr || src == nullptr) {
        return false;
    }
    if (dest == kit().canvas) kitTouchCanvasBox(x, y, x + width, y + height);
    raster::copyBlockTransparent(*dest, x, y, width, height, *src, xSource, ySource,
                                 transparent);
    return true;
}
